#pragma once
// SdlMixerAudio: the player's audio output over SDL_mixer: the music on SDL_mixer's music
// stream, effects on its mixing channels. Clips are decoded from their bytes once and kept
// while the clip lives. If the audio device cannot be opened the output stays silent (logged),
// the game goes on.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_output.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

struct SdlMixerLibrary;

class SdlMixerAudio : public AudioOutput {
public:
    SdlMixerAudio();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    bool Opened() const { return opened_; }

    void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    bool MusicPlaying() const override;
    bool PlayEffect(std::shared_ptr<const AudioClip> clip, float volume) override;
    void StopEffects() override;
    VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
    void StopVoice(VoiceId voice) override;
    void PauseVoice(VoiceId voice, bool paused) override;
    void SetVoiceVolume(VoiceId voice, float volume) override;
    bool VoicePlaying(VoiceId voice) const override;
    void PauseEffects() override;
    void ResumeEffects() override;

    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return musicVolume_; }
    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }
    void SetMuted(bool muted) override;
    bool Muted() const override { return muted_; }

private:
    struct Effect {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    void ApplyVolumes();
    void FreeMusic();
    void DropGoneEffects();
    Mix_Chunk* ChunkOf(const std::shared_ptr<const AudioClip>& clip);
    // Starts the chunk on a free channel at `volume`; the channel, or -1.
    int Start(Mix_Chunk* chunk, float volume, bool loop);
    // The channel the voice plays on, or -1 when it plays no more.
    int ChannelOf(VoiceId voice) const;
    void ApplyChannelVolume(int channel);

    const SdlMixerLibrary* mix_ = nullptr;  // the mixer's functions; null without the library
    bool opened_ = false;
    std::shared_ptr<const AudioClip> musicClip_;
    Mix_Music* music_ = nullptr;
    std::unordered_map<const AudioClip*, Effect> effects_;
    static constexpr int kChannels = 16;
    // Per mixing channel: the voice on it (0 for a plain effect) and its own volume.
    VoiceId channelVoice_[kChannels] = {};
    float channelVolume_[kChannels] = {};
    VoiceId lastVoice_ = 0;
    float musicVolume_ = 1, effectsVolume_ = 1;
    bool muted_ = false;
};

}  // namespace engine
