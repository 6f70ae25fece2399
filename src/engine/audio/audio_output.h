#pragma once
// AudioOutput: where sound goes. One music stream (started, paused, resumed, stopped; looping
// or not) and any number of sound effects at once, with a volume for each of the two and a
// mute over both. The player plays through SDL_mixer; headless runs and tests keep the silent
// output, which plays nothing but keeps the same state so that it can be read back.
//
// Volumes are 0..1 (clamped); mute silences without forgetting the volumes.
//
// A voice is one effect started with StartVoice that can be stopped, paused and turned up or
// down on its own (the audio library's items); its id stays valid only while it plays: once it
// finished or was stopped, or its mixing channel was taken by a newer effect, the id reads as
// not playing and the calls on it do nothing.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

using VoiceId = std::uint64_t;  // 0: no voice

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual bool MusicPlaying() const = 0;  // started, not stopped, not paused, not finished
    // Plays an effect at `volume` (times the effects volume); false when it could not start.
    virtual bool PlayEffect(std::shared_ptr<const AudioClip> clip, float volume = 1) = 0;
    virtual void StopEffects() = 0;  // every effect, voices included
    // A voice at `volume` (times the effects volume), once or looping; 0 when it could not start.
    virtual VoiceId StartVoice(std::shared_ptr<const AudioClip> clip, float volume, bool loop) = 0;
    virtual void StopVoice(VoiceId voice) = 0;
    virtual void PauseVoice(VoiceId voice, bool paused) = 0;
    virtual void SetVoiceVolume(VoiceId voice, float volume) = 0;
    // Started and neither finished nor stopped (a paused voice still plays).
    virtual bool VoicePlaying(VoiceId voice) const = 0;
    virtual void PauseEffects() = 0;
    virtual void ResumeEffects() = 0;

    virtual void SetMusicVolume(float volume) = 0;
    virtual float MusicVolume() const = 0;
    virtual void SetEffectsVolume(float volume) = 0;
    virtual float EffectsVolume() const = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual bool Muted() const = 0;
};

class SilentAudio;

class Audio {
public:
    // The output in use: the one set, else the silent one.
    static AudioOutput& Output();
    // Null puts the silent output back. The caller keeps ownership.
    static void SetOutput(AudioOutput* output);
    static SilentAudio& Silent();
};

}  // namespace engine
