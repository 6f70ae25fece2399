/*
 * Plays one music stream and up to kChannels effects through the function table in mix_, which the
 * constructor fetches before it opens the device. opened_ gates playback, so a failed start leaves
 * calls that do nothing, while volumes and mute are still recorded. An effect goes through
 * ChunkOf, which caches decoded samples per clip, then Start, which takes a channel and records
 * its volume. A voice is an effect whose number is written on its channel; later calls find it
 * again through ChannelOf.
 */
#include "engine/player/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/asset/audio_clip.h"
#include "engine/log/log.h"
#include "engine/player/sdl_mixer_library.h"

namespace engine {
namespace {

// NaN needs its own case: std::clamp would pass it through, and rounding it to an int in MixVolume
// has no defined value.
float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// Maps 0..1 to the mixer's 0..128 steps, rounding to the nearest: 0.5 gives 64.
int MixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }

// The reader points into the clip's bytes without copying them, so the clip must outlive it.
// Callers pass 1 as the loader's second argument, which makes the loader free the reader.
SDL_RWops* ReadOf(const AudioClip& clip) {
    return SDL_RWFromConstMem(clip.Bytes().data(), static_cast<int>(clip.Bytes().size()));
}

}  // namespace

SdlMixerAudio::SdlMixerAudio() {
    std::string why;
    mix_ = SdlMixerLibrary::Get(why);
    if (!mix_) {
        Log::Warning("No sound mixer, sound is off: " + why);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No audio device, sound is off: ") + SDL_GetError());
        return;
    }
    mix_->Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(std::string("The audio device could not be opened, sound is off: ") + SDL_GetError());
        // Balances the successful SDL_InitSubSystem above; the destructor returns early when
        // opened_ is false and would not do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mix_->AllocateChannels(kChannels);
    // Must be set before ApplyVolumes, which returns at once while opened_ is false.
    opened_ = true;
    ApplyVolumes();
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!opened_) return;
    // Channels stop before their chunks are freed, and music and chunks are freed while the device
    // is still open.
    mix_->HaltChannel(-1);
    FreeMusic();
    for (auto& [key, e] : effects_) mix_->FreeChunk(e.chunk);
    effects_.clear();
    mix_->CloseAudio();
    mix_->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Frees the stream first and lets go of the clip last, because the stream reads the clip's bytes
// until it is freed.
void SdlMixerAudio::FreeMusic() {
    if (music_) {
        mix_->HaltMusic();
        mix_->FreeMusic(music_);
        music_ = nullptr;
    }
    musicClip_.reset();
}

void SdlMixerAudio::PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) {
    if (!opened_ || !clip) return;
    FreeMusic();
    // SDL_mixer streams music from the reader while it plays: the clip's bytes are kept
    // alive with it.
    music_ = mix_->LoadMUS_RW(ReadOf(*clip), 1);
    if (!music_) {
        Log::Error("Music '" + clip->Name() + "' could not be played: " + SDL_GetError());
        return;
    }
    musicClip_ = std::move(clip);
    // For music 1 means play once and -1 loop without end; for channels, as in Start, playing once
    // is 0.
    if (mix_->PlayMusic(music_, loop ? -1 : 1) != 0)
        Log::Error(std::string("Music could not start: ") + SDL_GetError());
}

void SdlMixerAudio::StopMusic() {
    if (opened_) FreeMusic();
}

void SdlMixerAudio::PauseMusic() {
    if (opened_) mix_->PauseMusic();
}

void SdlMixerAudio::ResumeMusic() {
    if (opened_) mix_->ResumeMusic();
}

// The mixer also counts paused music as playing, hence the separate pause test.
bool SdlMixerAudio::MusicPlaying() const { return opened_ && music_ && mix_->PlayingMusic() && !mix_->PausedMusic(); }

void SdlMixerAudio::DropGoneEffects() {
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (it->second.clip.expired()) {
            // Its channel may still play it: stop those before the samples go.
            for (int ch = 0; ch < mix_->AllocateChannels(-1); ++ch)
                if (mix_->GetChunk(ch) == it->second.chunk) mix_->HaltChannel(ch);
            mix_->FreeChunk(it->second.chunk);
            it = effects_.erase(it);
        } else {
            ++it;
        }
    }
}

// Dead entries are dropped before the lookup because the key is a bare address: a new clip could
// be allocated where a dead one was and would otherwise get the old clip's samples. LoadWAV_RW
// decodes everything up front, so the entry needs only a weak reference to the clip.
Mix_Chunk* SdlMixerAudio::ChunkOf(const std::shared_ptr<const AudioClip>& clip) {
    DropGoneEffects();
    auto it = effects_.find(clip.get());
    if (it == effects_.end()) {
        Mix_Chunk* chunk = mix_->LoadWAV_RW(ReadOf(*clip), 1);
        if (!chunk) {
            Log::Error("Sound '" + clip->Name() + "' could not be played: " + SDL_GetError());
            return nullptr;
        }
        it = effects_.emplace(clip.get(), Effect{clip, chunk}).first;
    }
    return it->second.chunk;
}

int SdlMixerAudio::Start(Mix_Chunk* chunk, float volume, bool loop) {
    const int channel = mix_->PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return -1;
    // Clears the number of the voice that used this channel before, so its old id no longer
    // matches; StartVoice writes the new one afterwards.
    channelVoice_[channel] = 0;
    channelVolume_[channel] = Clamp01(volume);
    ApplyChannelVolume(channel);
    return channel;
}

bool SdlMixerAudio::PlayEffect(std::shared_ptr<const AudioClip> clip, float volume) {
    if (!opened_ || !clip) return false;
    Mix_Chunk* chunk = ChunkOf(clip);
    return chunk && Start(chunk, volume, false) >= 0;
}

VoiceId SdlMixerAudio::StartVoice(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!opened_ || !clip) return 0;
    Mix_Chunk* chunk = ChunkOf(clip);
    const int channel = chunk ? Start(chunk, volume, loop) : -1;
    if (channel < 0) return 0;
    // Incremented before use, so the first voice is 1 and 0 stays free to mean no voice.
    channelVoice_[channel] = ++lastVoice_;
    return lastVoice_;
}

// A finished voice keeps its number on the channel until Start reuses it, so a match still has to
// be checked with Playing. A paused channel counts as playing, which lets PauseVoice find it again
// to resume it.
int SdlMixerAudio::ChannelOf(VoiceId voice) const {
    if (!opened_ || voice == 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelVoice_[ch] == voice) return mix_->Playing(ch) ? ch : -1;
    return -1;
}

void SdlMixerAudio::StopVoice(VoiceId voice) {
    if (const int ch = ChannelOf(voice); ch >= 0) mix_->HaltChannel(ch);
}

void SdlMixerAudio::PauseVoice(VoiceId voice, bool paused) {
    if (const int ch = ChannelOf(voice); ch >= 0) paused ? mix_->Pause(ch) : mix_->Resume(ch);
}

void SdlMixerAudio::SetVoiceVolume(VoiceId voice, float volume) {
    if (const int ch = ChannelOf(voice); ch >= 0) {
        channelVolume_[ch] = Clamp01(volume);
        ApplyChannelVolume(ch);
    }
}

bool SdlMixerAudio::VoicePlaying(VoiceId voice) const { return ChannelOf(voice) >= 0; }

void SdlMixerAudio::ApplyChannelVolume(int channel) {
    // Multiplies the shared level by the channel's own: 0.5 and 0.5 give 0.25, which is volume 32.
    // Muting sends 0 but keeps both levels, so unmuting restores them.
    mix_->Volume(channel, muted_ ? 0 : MixVolume(effectsVolume_ * channelVolume_[channel]));
}

void SdlMixerAudio::StopEffects() {
    // Channel -1 addresses all channels, so voices stop along with plain effects; cached chunks
    // stay for the next play.
    if (opened_) mix_->HaltChannel(-1);
}

void SdlMixerAudio::PauseEffects() {
    if (opened_) mix_->Pause(-1);
}

void SdlMixerAudio::ResumeEffects() {
    if (opened_) mix_->Resume(-1);
}

void SdlMixerAudio::SetMusicVolume(float volume) {
    musicVolume_ = Clamp01(volume);
    ApplyVolumes();
}

void SdlMixerAudio::SetEffectsVolume(float volume) {
    effectsVolume_ = Clamp01(volume);
    ApplyVolumes();
}

void SdlMixerAudio::SetMuted(bool muted) {
    muted_ = muted;
    ApplyVolumes();
}

void SdlMixerAudio::ApplyVolumes() {
    if (!opened_) return;
    mix_->VolumeMusic(muted_ ? 0 : MixVolume(musicVolume_));
    for (int ch = 0; ch < kChannels; ++ch) ApplyChannelVolume(ch);
}

}  // namespace engine
