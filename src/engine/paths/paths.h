#pragma once
// The three folder roots of the application. The player sets them from its options at start;
// until then they take their defaults.
//   writable data folder      default $XDG_DATA_HOME/torvane (~/.local/share/torvane)
//   packaged folder           default <application data folder>/packaged
//   application data folder   default the current folder

#include <string>

namespace engine {

// Safe to read from any thread; the setters are meant for start-up and tests.
class Paths {
public:
    // A relative path is made absolute against the current folder; an empty one restores the
    // default.
    static void SetWritableDataFolder(std::string path);
    static void SetPackagedFolder(std::string path);
    static void SetAppDataFolder(std::string path);

    // Absolute paths, without a trailing '/'. The writable folder is created on first use.
    static std::string WritableDataFolder();
    static std::string PackagedFolder();
    static std::string AppDataFolder();
    // Where the built-in resources lie: <application data folder>/Resources.
    static std::string BuiltinFolder();

    // Back to the defaults.
    static void Reset();
};

}  // namespace engine
