#pragma once
// SilentAudio: the audio output of headless runs and tests. Nothing is heard; what would be
// playing is kept (the music clip and whether it plays, the effects started, the volumes).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_output.h"

namespace engine {

class SilentAudio : public AudioOutput {
public:
    void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    bool MusicPlaying() const override { return music_ && !musicPaused_; }
    bool PlayEffect(std::shared_ptr<const AudioClip> clip, float volume) override;
    void StopEffects() override {
        effectsPaused_ = false;
        voices_.clear();
    }
    VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
    void StopVoice(VoiceId voice) override { voices_.erase(voice); }
    void PauseVoice(VoiceId voice, bool paused) override;
    void SetVoiceVolume(VoiceId voice, float volume) override;
    bool VoicePlaying(VoiceId voice) const override { return voices_.count(voice) != 0; }
    void PauseEffects() override {
        effectsPaused_ = true;
        for (auto& [id, v] : voices_) v.paused = true;
    }
    void ResumeEffects() override {
        effectsPaused_ = false;
        for (auto& [id, v] : voices_) v.paused = false;
    }

    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return musicVolume_; }
    void SetEffectsVolume(float volume) override;
    float EffectsVolume() const override { return effectsVolume_; }
    void SetMuted(bool muted) override { muted_ = muted; }
    bool Muted() const override { return muted_; }

    // Read-back.
    const std::shared_ptr<const AudioClip>& Music() const { return music_; }
    bool MusicLoops() const { return musicLoops_; }
    bool EffectsPaused() const { return effectsPaused_; }
    // Names of the effects started, oldest first.
    const std::vector<std::string>& EffectsPlayed() const { return effects_; }
    // The voices playing. Nothing finishes here: a voice plays until it is stopped, or until
    // more than kChannels play, when the oldest one that does not loop makes room, as a mixer's
    // channels would.
    struct Voice {
        std::string clip;
        float volume = 1;
        bool loop = false;
        bool paused = false;
    };
    static constexpr std::size_t kChannels = 16;
    const std::map<VoiceId, Voice>& Voices() const { return voices_; }
    void Reset() { *this = SilentAudio{}; }

private:
    std::shared_ptr<const AudioClip> music_;
    bool musicLoops_ = false;
    bool musicPaused_ = false;
    bool effectsPaused_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    bool muted_ = false;
    std::vector<std::string> effects_;
    std::map<VoiceId, Voice> voices_;
    VoiceId lastVoice_ = 0;
};

}  // namespace engine
