#include "lua/script_reload.h"

#include "engine/log/log.h"
#include "engine/luabind/lua_api.h"
#include "lua/lua_mgr.h"
#include "resload/load_ab_mgr.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"

#include <algorithm>

namespace {

constexpr char kScriptManifestBundle[] = "lua_list.ab";

std::string FileName(const std::string& module) {
    std::string name = module;
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// Whether the game has the module: required once, or the main script (run, not required).
bool Loaded(lua_State* L, const std::string& module) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_getfield(L, -1, module.c_str());
    const bool loaded = !lua_isnil(L, -1);
    lua_pop(L, 3);
    return loaded;
}

struct Outcome {
    std::string error;  // empty: the new code ran
    bool ran = false;   // it compiled and ran, up to the error if there is one
};

// Compiles and runs one script as its module.
Outcome RunAgain(lua_State* L, const std::string& module, const std::string& resPath, bool isMain) {
    LoadLuaMgr& loader = *LoadLuaMgr::Instance();
    const std::string name = FileName(module);
    if (loader.FindLuaFila(name).empty()) return {resPath + ": not in the script manifest"};
    const auto bytes = loader.ReadLuaFile(name);
    if (!bytes) return {resPath + ": cannot be read"};
    const char* data = reinterpret_cast<const char*>(bytes->data());
    // Script text only, as every script load: compiled bytecode is never handed to the machine.
    if (!bytes->empty() && data[0] == LUA_SIGNATURE[0])
        return {resPath + ": compiled bytecode, only script text is loaded"};

    const int top = lua_gettop(L);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    // Named after the content path the author edits, so an error reads "Lua/UI/Title.lua:3: ...".
    const std::string chunk = "@" + resPath;
    if (luaL_loadbufferx(L, data, bytes->size(), chunk.c_str(), "t") != 0) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "the script does not compile";
        lua_settop(L, top);
        return {error};
    }
    const int chunkAt = lua_gettop(L);
    // The chunk runs as on its first require: without an entry of its own, which it may set.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_remove(L, -2);
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, module.c_str());
    const int old = lua_gettop(L);
    if (!isMain) {
        lua_pushnil(L);
        lua_setfield(L, loaded, module.c_str());
    }
    lua_pushvalue(L, chunkAt);
    lua_pushlstring(L, module.data(), module.size());
    if (lua_pcall(L, 1, 1, top + 1) != 0) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "the script failed";
        if (!isMain) {
            lua_pushvalue(L, old);
            lua_setfield(L, loaded, module.c_str());
        }
        lua_settop(L, top);
        return {error, true};
    }
    if (!isMain) {
        // As require does: the chunk's result is the module, else the chunk's own entry stays,
        // else true.
        if (!lua_isnil(L, -1)) {
            lua_pushvalue(L, -1);
            lua_setfield(L, loaded, module.c_str());
        } else {
            lua_getfield(L, loaded, module.c_str());
            const bool none = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (none) {
                lua_pushboolean(L, 1);
                lua_setfield(L, loaded, module.c_str());
            }
        }
    }
    lua_settop(L, top);
    return {"", true};
}

}  // namespace

std::string ScriptReload::ModuleOf(const std::string& resPath) {
    const std::string& end = LoadLuaMgr::LUA_END;
    if (resPath.size() <= end.size() || resPath.compare(resPath.size() - end.size(), end.size(), end) != 0) return "";
    std::vector<std::string> heads = LoadLuaMgr::Instance()->luaHeadPath;
    if (heads.empty()) heads = {ResConfig::LUA_PATH_FRAME, ResConfig::LUA_PATH_GAME, ResConfig::LUA_PATH_BINDING};
    for (const std::string& head : heads) {
        if (head.empty() || head.front() == '/') continue;  // the rooted editor folder holds no Res path
        if (resPath.size() <= head.size() + 1 || resPath.compare(0, head.size(), head) != 0 ||
            resPath[head.size()] != '/')
            continue;
        std::string module = resPath.substr(head.size() + 1, resPath.size() - head.size() - 1 - end.size());
        std::replace(module.begin(), module.end(), '/', '.');
        return module;
    }
    return "";
}

ScriptReloadResult ScriptReload::Apply(LuaMgr& host, const std::vector<std::string>& resPaths, bool manifestChanged) {
    ScriptReloadResult result;
    if (!host.lua || !host.Started()) {
        engine::Log::Warning(
            "script reload: the scripts are not running; the changed scripts are used from the next start");
        result.skipped = resPaths;
        return result;
    }
    LoadLuaMgr& loader = *LoadLuaMgr::Instance();
    if (manifestChanged) {
        if (LoadABMgr* bundles = LoadABMgr::Instance()) bundles->ForgetBundles({kScriptManifestBundle});
        loader.luaList.clear();
        loader.LoadLuaList();
    }
    // Resolved paths may name the packaged copy of a script the update has just put in the
    // writable folder.
    loader.loadLua.clear();

    lua_State* L = host.lua->L();
    for (const std::string& path : resPaths) {
        const std::string module = ModuleOf(path);
        const bool isMain = !module.empty() && module == host.StartLua;
        if (module.empty() || (!isMain && !Loaded(L, module))) {
            result.skipped.push_back(path);
            continue;
        }
        const Outcome outcome = RunAgain(L, module, path, isMain);
        if (outcome.error.empty()) {
            result.reloaded.push_back(module);
            engine::Log::Info("script reload: " + module + " (" + path + ") runs its new code");
        } else if (outcome.ran) {
            result.failed.push_back(outcome.error);
            engine::Log::Error("script reload: " + outcome.error + "; " + module +
                               " ran its new code up to this error");
        } else {
            result.failed.push_back(outcome.error);
            engine::Log::Error("script reload: " + outcome.error + "; the running " + module + " keeps its old code");
        }
    }
    host.ForgetSavedFunctions();
    for (const std::string& module : result.reloaded) {
        engine::lua::LuaFunction hook = host.lua->GetFunction("OnScriptReloaded", false);
        if (!hook) break;
        try {
            hook.Call(module);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("script reload: OnScriptReloaded(\"") + module + "\") failed: " + e.what());
        }
    }
    return result;
}
