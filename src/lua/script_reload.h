#pragma once
// ScriptReload: takes changed script files into the running game (development mode's live
// reload). Each changed script that the game has loaded is compiled and, when it compiles, run
// again as its module: its chunk is called as `require` calls it (with the module name) and
// its result becomes the loaded module. The scene, the other modules and every object the
// scripts made stay as they are; what the chunk makes afresh (its tables and functions)
// replaces the old. A script the game never loaded is left for `require` to load as it is.
//
// A script that does not compile is reported with its file and line ("Lua/UI/Title.lua:3:
// ...") and its old code keeps running; one that fails while it runs is reported as well (it
// ran up to the error). After the modules ran, the host's saved functions are dropped (they
// are the old ones) and the scripts' global OnScriptReloaded(moduleName), when they define
// one, is called for each module that ran, so a screen can build itself again.
//
// Main thread only.

#include <string>
#include <vector>

class LuaMgr;

struct ScriptReloadResult {
    std::vector<std::string> reloaded;  // module names that ran again
    std::vector<std::string> skipped;   // Res paths the game has not loaded (or no search folder holds)
    std::vector<std::string> failed;    // what went wrong, one line each, file and line first
};

class ScriptReload {
public:
    // The module a script of the Res tree is required as, by the loader's search folders:
    // "Lua/UI/Login/SdkInterface.lua" -> "Login.SdkInterface", "Lua/FrameWork/GameMgr.lua" ->
    // "GameMgr"; "" when no search folder holds it.
    static std::string ModuleOf(const std::string& resPath);

    // Runs the changed scripts (Res paths, "Lua/UI/Title.lua") again in the host's machine. With
    // `manifestChanged` the script manifest is read again first (scripts were added or removed).
    static ScriptReloadResult Apply(LuaMgr& host, const std::vector<std::string>& resPaths, bool manifestChanged);
};
