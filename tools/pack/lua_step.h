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

struct LuaPackResult {
    std::vector<std::string> manifest;  // "Lua/UI/Game.lua", ...
    std::vector<std::string> notes;     // scripts the client's search folders will not reach
};

// Scrambles luaDir/**.lua into resDir/Lua and fills `result`; false with the reason in `error`.
bool PackLuaScripts(const std::filesystem::path& luaDir, const std::filesystem::path& resDir, const std::string& key,
                    LuaPackResult& result, std::string& error);

// The step itself: reads the key from the content and adds the manifest bundle to `context`.
bool RunLuaStep(BuildContext& context, std::string& error);
