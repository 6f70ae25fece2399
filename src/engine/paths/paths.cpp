/*
 * Keeps an optional override for each of the three roots behind one mutex and works out the
 * default whenever there is none. Setters store a normalised absolute path and getters return
 * copies. The packaged and Resources folders derive from the application data folder, so moving
 * that root moves both, unless the packaged one was set itself. Defaults are worked out at each
 * call and so follow the environment and the current folder, while a root that was set stays put.
 */
#include "engine/paths/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct RootState {
    std::mutex mutex;
    std::optional<std::string> writable;  // empty optional = the default
    std::optional<std::string> packaged;
    std::optional<std::string> appData;
    std::string createdWritable;  // the writable folder known to exist
    std::string failedWritable;   // the one we already complained about
};

RootState& Roots() {
    static RootState state;
    return state;
}

// A lone "/" is kept, since stripping it would leave an empty path; "/a//" becomes "/a".
std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Relative paths are taken against the current folder, so a root never changes meaning when
// someone calls chdir later.
std::string MakeAbsolute(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) return StripTrailingSlash(path);
    return StripTrailingSlash(abs.lexically_normal().string());
}

std::string HomeFolder() {
    // A HOME that is set but empty counts as missing, and the user database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string DefaultWritable() {
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return MakeAbsolute(std::string(xdg) + "/torvane");
    }
    return MakeAbsolute(HomeFolder() + "/.local/share/torvane");
}

std::string DefaultAppData() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : StripTrailingSlash(cwd.string());
}

std::string Join(const std::string& base, const char* name) {
    std::string out = base;
    // The file system root already ends in '/', so "/" and "packaged" give "/packaged" and not
    // "//packaged".
    if (out != "/") out += '/';
    out += name;
    return out;
}

// The caller must hold s.mutex. PackagedFolder and BuiltinFolder use this instead of
// AppDataFolder, because std::mutex may not be locked twice by one thread.
std::string AppDataLocked(RootState& s) { return s.appData ? *s.appData : DefaultAppData(); }

std::optional<std::string> Normalised(std::string path) {
    if (path.empty()) return std::nullopt;  // empty means "back to the default"
    return MakeAbsolute(path);
}

}  // namespace

void Paths::SetWritableDataFolder(std::string path) {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    s.writable = Normalised(std::move(path));
}

void Paths::SetPackagedFolder(std::string path) {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    s.packaged = Normalised(std::move(path));
}

void Paths::SetAppDataFolder(std::string path) {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    s.appData = Normalised(std::move(path));
}

std::string Paths::WritableDataFolder() {
    RootState& s = Roots();
    std::string folder;
    std::string error;
    {
        std::lock_guard lock(s.mutex);
        folder = s.writable ? *s.writable : DefaultWritable();
        // Once a folder is known to exist the disk is not asked again until the root changes or
        // Reset forgets it.
        if (s.createdWritable != folder) {
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (!ec && fs::is_directory(folder, ec)) {
                s.createdWritable = folder;
            } else if (s.failedWritable != folder) {
                // Repeated failures for the same folder are logged once, but creating it is tried
                // again at each call, so a folder that becomes possible later is picked up.
                s.failedWritable = folder;
                error = "Paths: cannot create the writable data folder '" + folder +
                        "': " + (ec ? ec.message() : std::string("not a folder"));
            }
        }
    }
    // Logged outside the lock: a log listener may itself ask for a folder.
    if (!error.empty()) Log::Error(error);
    // The path is returned even when the folder could not be made, so a caller must expect writing
    // there to fail.
    return folder;
}

std::string Paths::PackagedFolder() {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    if (s.packaged) return *s.packaged;
    return Join(AppDataLocked(s), "packaged");
}

std::string Paths::AppDataFolder() {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    return AppDataLocked(s);
}

std::string Paths::BuiltinFolder() {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    return Join(AppDataLocked(s), "Resources");
}

void Paths::Reset() {
    RootState& s = Roots();
    std::lock_guard lock(s.mutex);
    s.writable.reset();
    s.packaged.reset();
    s.appData.reset();
    s.createdWritable.clear();
    s.failedWritable.clear();
}

}  // namespace engine

namespace {
const engine::ProcessReset kPathsReset{&engine::Paths::Reset};
}  // namespace
