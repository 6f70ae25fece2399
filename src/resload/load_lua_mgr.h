#pragma once
// LoadLuaMgr: finds and reads the script files for the Lua machine. A script is found only when
// its exact relative path (head included, "Lua/UI/Login/SdkInterface.lua") is a line of the
// script manifest, the text asset "lua_list/lua_manifest.txt"; the file is then read from the
// writable copy when one was downloaded, else from the packaged one, and unscrambled.
//
// Search heads, in order: <application data folder>/Res/Lua (rooted, for editor-time files),
// "Lua/FrameWork", "Lua/UI", the binding layer's own folder. With ResConfig::IS_LUA_DEBUG the
// manifest is bypassed and a file's existence decides.
//
// Scrambling (ResConfig::IS_ENCRYPT): with the key from the package configuration setting
// "luaKey" (shared with the packer), decoding swaps each pair of bytes (0,1), (2,3), ... (an odd
// last byte stays) and then XORs byte i with key byte i mod k; encoding is the inverse. Without
// a configured key of 15 ASCII characters nothing is unscrambled and no script is handed to the
// machine; a wrong key is reported at start-up (Init).
//
// Main thread only. The lookup cache only grows; a name that was not found is not cached.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LoadLuaMgr {
public:
    static inline const std::string LUA_LIST = "lua_list/lua_manifest.txt";
    static inline const std::string LUA_END = ".lua";
    // The package configuration setting that holds the script key.
    static inline const std::string kLuaKeySetting = "luaKey";

    // Made on first use.
    static LoadLuaMgr* Instance();
    // Forgets the instance (tests).
    static void ResetInstance();

    // Search heads, then the manifest.
    void Init();
    void LoadLuaList();
    bool ExistsLua(const std::string& luaName) const;
    // The resolved full path of a script ("Game", "Login/SdkInterface", "x.lua"), or "".
    std::string FindLuaFila(const std::string& luaName);
    // The script's plain bytes, or nothing (logged).
    std::optional<std::vector<std::uint8_t>> ReadLuaFile(const std::string& luaName);

    // In place, with the configured key; unchanged (and logged) when no key is configured.
    static std::vector<std::uint8_t>& DecodeLuaFile(std::vector<std::uint8_t>& bs);
    static std::vector<std::uint8_t>& EncodeLuaFile(std::vector<std::uint8_t>& bs);
    // In place, with the given key (non-empty): what the packer uses.
    static void DecodeLuaFile(std::span<std::uint8_t> bs, std::string_view key);
    static void EncodeLuaFile(std::span<std::uint8_t> bs, std::string_view key);
    // The configured key; "" (logged, once per fault) when there is none or it is no usable
    // key: anything but kScriptKeyLength ASCII characters would unscramble every script into
    // garbage.
    static std::string ScriptKey();
    static constexpr std::size_t kScriptKeyLength = 15;
    // What is wrong with `key` as a script key ("is not set", "must be 15 ASCII characters, not
    // 16"); "" when it is usable. Shared with the packer.
    static std::string ScriptKeyProblem(std::string_view key);

    std::vector<std::string> luaHeadPath;
    std::unordered_set<std::string> luaList;
    std::unordered_map<std::string, std::string> loadLua;
};
