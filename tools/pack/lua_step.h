#pragma once
// The script step of `torvane-pack build`: every .lua file below the content's Lua/ folder is
// scrambled with the script key (LoadLuaMgr::EncodeLuaFile) into Res/Lua/<same path>, and the
// script manifest — one line "Lua/<path>" per script, line feeds only, in path order — becomes
// the text asset "lua_manifest.txt" of the bundle "lua_list.ab" (asset path
// "lua_list/lua_manifest.txt").
//
// The key is the deployment setting "luaKey" of the content's package configuration
// (Resources/Config/packageConfig.json), which the build ships to the client: packer and client
// read the same value. Scripts without a key are refused, as the client could not read them.

#include <filesystem>
#include <string>
#include <vector>

#include "build_step.h"

inline const std::string kScriptManifestFolder = "lua_list";
inline const std::string kScriptManifestEntry = "lua_manifest.txt";

struct LuaPackResult {
    std::vector<std::string> manifest;  // "Lua/UI/Game.lua", ...
    std::vector<std::string> notes;     // scripts the client's search folders will not reach
};

// Scrambles luaDir/**.lua into resDir/Lua and fills `result`; false with the reason in `error`.
bool PackLuaScripts(const std::filesystem::path& luaDir, const std::filesystem::path& resDir, const std::string& key,
                    LuaPackResult& result, std::string& error);

// The script key from the content's package configuration; "" with the reason in `error`.
std::string ContentScriptKey(const std::filesystem::path& contentDir, std::string& error);

// Scrambles one script file into `target` (through a temporary file renamed into place).
bool ScrambleScript(const std::filesystem::path& file, const std::filesystem::path& target, const std::string& key,
                    std::string& error);

// Whether a manifest line ("Lua/UI/Shop.lua") lies below one of the client's search folders.
bool IsScriptUnderAHead(const std::string& line);

// The manifest's text: one line per script, line feeds only.
std::string ScriptManifestText(const std::vector<std::string>& lines);

// The step itself: reads the key from the content and adds the manifest bundle to `context`.
bool RunLuaStep(BuildContext& context, std::string& error);
