#include "engine/player/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/asset/audio_clip.h"
#include "engine/log/log.h"

namespace engine {
namespace {

float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

int MixVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }

SDL_RWops* ReadOf(const AudioClip& clip) {
    return SDL_RWFromConstMem(clip.Bytes().data(), static_cast<int>(clip.Bytes().size()));
}

}  // namespace

SdlMixerAudio::SdlMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No audio device, sound is off: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(std::string("The audio device could not be opened, sound is off: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(16);
    opened_ = true;
    ApplyVolumes();
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    FreeMusic();
    for (auto& [key, e] : effects_) Mix_FreeChunk(e.chunk);
    effects_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerAudio::FreeMusic() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    musicClip_.reset();
}

void SdlMixerAudio::PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop) {
    if (!opened_ || !clip) return;
    FreeMusic();
    // SDL_mixer streams music from the reader while it plays: the clip's bytes are kept
    // alive with it.
    music_ = Mix_LoadMUS_RW(ReadOf(*clip), 1);
    if (!music_) {
        Log::Error("Music '" + clip->Name() + "' could not be played: " + Mix_GetError());
        return;
    }
    musicClip_ = std::move(clip);
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) Log::Error(std::string("Music could not start: ") + Mix_GetError());
}

void SdlMixerAudio::StopMusic() {
    if (opened_) FreeMusic();
}

void SdlMixerAudio::PauseMusic() {
    if (opened_) Mix_PauseMusic();
}

void SdlMixerAudio::ResumeMusic() {
    if (opened_) Mix_ResumeMusic();
}

bool SdlMixerAudio::MusicPlaying() const { return opened_ && music_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlMixerAudio::DropGoneEffects() {
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (it->second.clip.expired()) {
            // Its channel may still play it: stop those before the samples go.
            for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
                if (Mix_GetChunk(ch) == it->second.chunk) Mix_HaltChannel(ch);
            Mix_FreeChunk(it->second.chunk);
            it = effects_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlMixerAudio::PlayEffect(std::shared_ptr<const AudioClip> clip, float volume) {
    if (!opened_ || !clip) return false;
    DropGoneEffects();
    auto it = effects_.find(clip.get());
    if (it == effects_.end()) {
        Mix_Chunk* chunk = Mix_LoadWAV_RW(ReadOf(*clip), 1);
        if (!chunk) {
            Log::Error("Sound '" + clip->Name() + "' could not be played: " + Mix_GetError());
            return false;
        }
        it = effects_.emplace(clip.get(), Effect{clip, chunk}).first;
    }
    Mix_VolumeChunk(it->second.chunk, MixVolume(volume));
    return Mix_PlayChannel(-1, it->second.chunk, 0) >= 0;
}

void SdlMixerAudio::StopEffects() {
    if (opened_) Mix_HaltChannel(-1);
}

void SdlMixerAudio::PauseEffects() {
    if (opened_) Mix_Pause(-1);
}

void SdlMixerAudio::ResumeEffects() {
    if (opened_) Mix_Resume(-1);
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
    Mix_VolumeMusic(muted_ ? 0 : MixVolume(musicVolume_));
    Mix_Volume(-1, muted_ ? 0 : MixVolume(effectsVolume_));
}

}  // namespace engine
