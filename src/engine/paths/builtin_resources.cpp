/*
 * Turns a resource name into bytes. Load checks the name, looks in the in-memory map, and on a
 * miss searches the built-in folder and reads the file found there; LoadText and LoadBytes both go
 * through it. FindPath skips the map and asks the disk directly. The mutex guards the map alone,
 * so searching and reading files run without it.
 */
#include "engine/paths/builtin_resources.h"
#include "engine/io/read_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::mutex gMutex;
// Built on the first call, so a Register from another file's static initialiser finds a live map.
// std::less<> lets find take a string_view without making a string first.
std::map<std::string, std::string, std::less<>>& Registered() {
    static std::map<std::string, std::string, std::less<>> map;
    return map;
}

// Names come from scripts and configuration; keep them inside the built-in folder.
bool ValidName(std::string_view name, const char* operation) {
    const char* why = nullptr;
    if (name.empty()) {
        why = "is empty";
    } else if (name.find('\0') != std::string_view::npos) {
        why = "holds a NUL";
    } else if (name.find('\\') != std::string_view::npos) {
        why = "holds a backslash";
    } else if (name.front() == '/') {
        why = "is an absolute path";
    } else if (name.find("..") != std::string_view::npos) {
        // The two dots are refused anywhere in the name, so "a..b" is turned away as well as
        // "../a".
        why = "holds '..'";
    } else if (name.back() == '/') {
        why = "names a folder";
    }
    if (!why) return true;
    std::string shown(name);
    std::replace(shown.begin(), shown.end(), '\0', '?');
    Log::Error(std::string("BuiltinResources::") + operation + ": refused name '" + shown + "': it " + why);
    return false;
}

std::optional<std::string> FindOnDisk(std::string_view name) {
    const fs::path root = Paths::BuiltinFolder();
    const fs::path wanted = root / fs::path(name);
    std::error_code ec;
    // An exact file name first: a file without extension, or a name given with its extension.
    if (fs::is_regular_file(wanted, ec)) return wanted.string();

    const fs::path folder = wanted.parent_path();
    const std::string stem = wanted.filename().string();
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    // Several files may share a stem (bg.png, bg.meta); take the first by name so the answer
    // does not depend on the order the folder lists them in.
    std::optional<std::string> best;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const fs::path& p = entry.path();
        // stem() drops the last extension alone: "a.b" finds a.b.json, while "a" does not.
        if (!p.has_extension() || p.stem().string() != stem) continue;
        // For "bg" this picks bg.meta over bg.png, as 'm' sorts before 'p'.
        if (!best || p.string() < *best) best = p.string();
    }
    return best;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::string bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, &why)) {
        Log::Error("BuiltinResources: " + why);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> Load(std::string_view name, const char* operation) {
    if (!ValidName(name, operation)) return std::nullopt;
    {
        std::lock_guard lock(gMutex);
        const auto& map = Registered();
        // The bytes are copied while the lock is held; after it is released another thread may
        // replace or clear the entry.
        if (auto it = map.find(name); it != map.end()) return it->second;
    }
    const auto path = FindOnDisk(name);
    if (!path) return std::nullopt;
    return ReadFile(*path);
}

}  // namespace

std::optional<std::string> BuiltinResources::LoadText(std::string_view name) { return Load(name, "LoadText"); }

std::optional<std::vector<std::uint8_t>> BuiltinResources::LoadBytes(std::string_view name) {
    auto text = Load(name, "LoadBytes");
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::optional<std::string> BuiltinResources::FindPath(std::string_view name) {
    if (!ValidName(name, "FindPath")) return std::nullopt;
    return FindOnDisk(name);
}

void BuiltinResources::Register(std::string name, std::string bytes) {
    if (!ValidName(name, "Register")) return;
    std::lock_guard lock(gMutex);
    // A second registration under the same name replaces the first. The map is searched by the
    // exact name, so bytes registered as "a.json" do not answer a request for "a".
    Registered()[std::move(name)] = std::move(bytes);
}

void BuiltinResources::Reset() {
    std::lock_guard lock(gMutex);
    Registered().clear();
}

}  // namespace engine

namespace {
const engine::ProcessReset kBuiltinResourcesReset{&engine::BuiltinResources::Reset};
}  // namespace
