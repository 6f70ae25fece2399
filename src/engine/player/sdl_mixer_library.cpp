/*
 * Opens the SDL_mixer shared library at run time and fills a table with the addresses of its
 * functions. Get runs Load once and keeps the outcome, success or failure, in a static; later
 * calls return the same table or the same reason without trying again. The table is handed out
 * only if each listed function was found.
 */
#include "engine/player/sdl_mixer_library.h"

#include <SDL.h>

namespace engine {
namespace {

// The names the mixer's shared library goes by, the one its package installs first.
constexpr const char* kLibraryNames[] = {
#if defined(_WIN32)
    "SDL2_mixer.dll",
#elif defined(__APPLE__)
    "libSDL2_mixer-2.0.0.dylib",
    "libSDL2_mixer.dylib",
#else
    "libSDL2_mixer-2.0.so.0",
    "libSDL2_mixer.so",
#endif
};

// Function is deduced from the table field, whose type comes from the mixer's header, so the cast
// gives the pointer the right signature. `why` is written only on failure.
template <typename Function>
bool Bind(void* library, const char* name, Function& function, std::string& why) {
    function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
    if (!function) why = std::string("SDL_mixer has no ") + name;
    return function != nullptr;
}

struct Loaded {
    SdlMixerLibrary functions;
    bool ok = false;
    std::string why;
};

Loaded Load() {
    Loaded loaded;
    void* library = nullptr;
    for (const char* name : kLibraryNames) {
        library = SDL_LoadObject(name);
        if (library) break;
        // Overwritten on each failed name, so the last one tried supplies the reason.
        loaded.why = std::string("SDL_mixer could not be loaded: ") + SDL_GetError();
    }
    if (!library) return loaded;
    // The library stays loaded: the mixer keeps its decoders and device threads until exit.
    SdlMixerLibrary& m = loaded.functions;
    std::string& why = loaded.why;
    // An earlier name may have failed before a later one loaded; its message must not remain as
    // the reason.
    why.clear();
    // The && chain stops at the first missing function, so `why` names that one and the fields
    // after it stay null.
    loaded.ok =
        Bind(library, "Mix_Init", m.Init, why) && Bind(library, "Mix_Quit", m.Quit, why) &&
        Bind(library, "Mix_OpenAudio", m.OpenAudio, why) && Bind(library, "Mix_CloseAudio", m.CloseAudio, why) &&
        Bind(library, "Mix_AllocateChannels", m.AllocateChannels, why) &&
        Bind(library, "Mix_LoadWAV_RW", m.LoadWAV_RW, why) && Bind(library, "Mix_LoadMUS_RW", m.LoadMUS_RW, why) &&
        Bind(library, "Mix_FreeChunk", m.FreeChunk, why) && Bind(library, "Mix_FreeMusic", m.FreeMusic, why) &&
        Bind(library, "Mix_PlayChannel", m.PlayChannel, why) && Bind(library, "Mix_PlayMusic", m.PlayMusic, why) &&
        Bind(library, "Mix_HaltChannel", m.HaltChannel, why) && Bind(library, "Mix_HaltMusic", m.HaltMusic, why) &&
        Bind(library, "Mix_Pause", m.Pause, why) && Bind(library, "Mix_Resume", m.Resume, why) &&
        Bind(library, "Mix_PauseMusic", m.PauseMusic, why) && Bind(library, "Mix_ResumeMusic", m.ResumeMusic, why) &&
        Bind(library, "Mix_Playing", m.Playing, why) && Bind(library, "Mix_PlayingMusic", m.PlayingMusic, why) &&
        Bind(library, "Mix_PausedMusic", m.PausedMusic, why) && Bind(library, "Mix_GetChunk", m.GetChunk, why) &&
        Bind(library, "Mix_Volume", m.Volume, why) && Bind(library, "Mix_VolumeMusic", m.VolumeMusic, why);
    return loaded;
}

}  // namespace

const SdlMixerLibrary* SdlMixerLibrary::Get(std::string& why) {
    // Initialization of a local static runs once even when several threads arrive together.
    static const Loaded loaded = Load();
    why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace engine
