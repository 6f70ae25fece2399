#pragma once
// SDL_mixer, loaded when the first sound output opens instead of with the program: the mixer
// brings libraries of its own (MIDI synthesis, sound servers and what they need) that a run
// without sound (headless, tools, the update) would otherwise map and link at every start.
// Only SdlMixerAudio calls the mixer, through the table below.

#include <SDL_mixer.h>

#include <string>

namespace engine {

struct SdlMixerLibrary {
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_PausedMusic) PausedMusic = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;

    // The mixer's functions, loaded on the first call and kept for the rest of the process;
    // null when the library or one of them is missing (why in `why`, each call).
    static const SdlMixerLibrary* Get(std::string& why);
};

}  // namespace engine
