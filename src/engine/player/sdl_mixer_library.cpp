#include "engine/player/sdl_mixer_library.h"

#include <SDL.h>

#include <mutex>

namespace engine {
namespace {

// The names the mixer's shared library goes by, the one its package installs first.
constexpr const char* kLibraryNames[] = {
#if defined(_WIN32)
    "SDL2_mixer.dll",
#elif defined(__APPLE__)
    "libSDL2_mixer-2.0.0.dylib", "libSDL2_mixer.dylib",
#else
    "libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so",
#endif
};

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
        loaded.why = std::string("SDL_mixer could not be loaded: ") + SDL_GetError();
    }
    if (!library) return loaded;
    // The library stays loaded: the mixer keeps its decoders and device threads until exit.
#define TORVANE_SDL_MIXER_LOAD(name)                                                                          \
    loaded.functions.name = reinterpret_cast<decltype(&::Mix_##name)>(SDL_LoadFunction(library, "Mix_" #name)); \
    if (!loaded.functions.name) {                                                                             \
        loaded.why = "SDL_mixer has no Mix_" #name;                                                           \
        return loaded;                                                                                        \
    }
    TORVANE_SDL_MIXER_FUNCTIONS(TORVANE_SDL_MIXER_LOAD)
#undef TORVANE_SDL_MIXER_LOAD
    loaded.ok = true;
    loaded.why.clear();
    return loaded;
}

}  // namespace

const SdlMixerLibrary* SdlMixerLibrary::Get(std::string& why) {
    static const Loaded loaded = Load();
    why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace engine
