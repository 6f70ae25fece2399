#pragma once
// The names and switches of the content layout, and the package configuration.
//
// Content that a hot update can replace lives below "Res" twice: in the writable data folder
// (downloads) and in the packaged folder (what shipped). The package configuration is the
// built-in JSON resource "Config/packageConfig": "versionCode", "channel" and the deployment
// settings (keys, app ids, addresses) that must match the servers a build talks to.

#include <cstdint>
#include <string>

class ResConfig {
public:
    static inline const std::string RES_DIC = "Res";
    static inline const std::string TARGET_AB = "ab";
    static inline const std::string LUA_PATH_FRAME = "Lua/FrameWork";
    static inline const std::string LUA_PATH_GAME = "Lua/UI";
    // The folder of the binding layer's own scripts, searched last.
    static inline const std::string LUA_PATH_BINDING = "Lua/Binding";
    static inline const std::string RES_LIST_FILE = "res_list_all.txt";
    static inline bool IS_LUA_DEBUG = false;
    static inline bool IS_ENCRYPT = true;

    // <application data folder>/Res/Lua, the first search head of script files.
    static std::string RES_LUA_ROOT();

    // The value at `key`, converted from its text: std::int64_t, double, float, std::int32_t
    // or std::string. Any failure (no configuration, no such key, not a number) is logged as an
    // error and gives 0 or an empty string. The configuration is parsed once and kept.
    template <typename T>
    static T GetPackageConfigValue(const std::string& key);

    // The value's text, or false when there is none (nothing is logged): for optional settings.
    static bool TryGetPackageConfigText(const std::string& key, std::string& text);

    // Forgets the cached configuration (tests, or a new package laid in place).
    static void Reset();
};
