#pragma once
// SDL_mixer, loaded when the first sound output opens instead of with the program: the mixer
// brings libraries of its own (MIDI synthesis, sound servers and what they need) that a run
// without sound (headless, tools, the update) would otherwise map and link at every start.
// Only SdlMixerAudio calls the mixer, through the table below.

#include <SDL_mixer.h>

#include <string>

namespace engine {

#define TORVANE_SDL_MIXER_FUNCTIONS(X)                                                                             \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(LoadWAV_RW) X(LoadMUS_RW) X(FreeChunk)        \
    X(FreeMusic) X(PlayChannel) X(PlayMusic) X(HaltChannel) X(HaltMusic) X(Pause) X(Resume) X(PauseMusic)          \
    X(ResumeMusic) X(Playing) X(PlayingMusic) X(PausedMusic) X(GetChunk) X(Volume) X(VolumeMusic)

struct SdlMixerLibrary {
#define TORVANE_SDL_MIXER_POINTER(name) decltype(&::Mix_##name) name = nullptr;
    TORVANE_SDL_MIXER_FUNCTIONS(TORVANE_SDL_MIXER_POINTER)
#undef TORVANE_SDL_MIXER_POINTER

    // The mixer's functions, loaded on the first call and kept for the rest of the process;
    // null when the library or one of them is missing (why in `why`, each call).
    static const SdlMixerLibrary* Get(std::string& why);
};

}  // namespace engine
