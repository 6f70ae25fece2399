/*
 * Chooses the output that sound calls go to and implements the silent one, which records state in
 * place of playing. Until SetOutput is given an output, Output answers the silent one.
 */
#include "engine/audio/audio_output.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/audio_clip.h"
#include "engine/audio/silent_audio.h"

namespace engine {
namespace {

// Not owned: whoever set it must put null back before destroying it.
AudioOutput* gOutput = nullptr;

float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

}  // namespace

AudioOutput& Audio::Output() { return gOutput ? *gOutput : Silent(); }

void Audio::SetOutput(AudioOutput* output) { gOutput = output; }

// Built on the first call and shared by all callers, so recorded state lasts until it is reset.
SilentAudio& Audio::Silent() {
    static SilentAudio silent;
    return silent;
}

void SilentAudio::PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) {
    music_ = std::move(clip);
    musicLoops_ = loop;
    musicPaused_ = false;
}

void SilentAudio::StopMusic() {
    music_.reset();
    musicPaused_ = false;
}

// Ignored without music, so a pause is not recorded for a stream that does not exist.
void SilentAudio::PauseMusic() {
    if (music_) musicPaused_ = true;
}

void SilentAudio::ResumeMusic() { musicPaused_ = false; }

bool SilentAudio::PlayEffect(std::shared_ptr<const AudioClip> clip, float /*volume*/) {
    if (!clip) return false;
    effects_.push_back(clip->Name());
    return true;
}

VoiceId SilentAudio::StartVoice(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!clip) return 0;
    // Ids grow, so the map runs from oldest to newest. With 16 voices held, a 17th pushes out the
    // oldest that does not loop, or the very oldest if all loop.
    if (voices_.size() >= kChannels) {
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const auto& v) { return !v.second.loop; });
        voices_.erase(oldest != voices_.end() ? oldest : voices_.begin());
    }
    effects_.push_back(clip->Name());
    // The increment comes first, so ids begin at 1 and 0 keeps meaning no voice.
    voices_[++lastVoice_] = Voice{clip->Name(), Clamp01(volume), loop, effectsPaused_};
    return lastVoice_;
}

void SilentAudio::PauseVoice(VoiceId voice, bool paused) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
}

void SilentAudio::SetVoiceVolume(VoiceId voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = Clamp01(volume);
}

void SilentAudio::SetMusicVolume(float volume) { musicVolume_ = Clamp01(volume); }

void SilentAudio::SetEffectsVolume(float volume) { effectsVolume_ = Clamp01(volume); }

}  // namespace engine
