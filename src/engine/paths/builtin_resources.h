#pragma once
// Files shipped with the application below Paths::BuiltinFolder(), looked up by their relative
// path without extension: "Config/packageConfig" finds Config/packageConfig.json (or a file
// named exactly Config/packageConfig). Resources registered in memory take precedence over
// files, so tests and built-in defaults need no folder.
//
// A name holding "..", a backslash, a NUL or starting with '/' is refused with a logged error.
// A name that matches nothing gives nullopt without a log line: the caller knows whether a
// missing resource is an error. Safe to call from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class BuiltinResources {
public:
    static std::optional<std::string> LoadText(std::string_view name);
    static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name);
    // The file on disk the name resolves to. Registered resources have no file and are not
    // reported here.
    static std::optional<std::string> FindPath(std::string_view name);

    static void Register(std::string name, std::string bytes);
    // Forgets every registered resource.
    static void Reset();
};

}  // namespace engine
