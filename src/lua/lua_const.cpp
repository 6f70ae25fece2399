/*
 * Joins the engine's data folders with fixed names into script paths, anew on each call, without
 * checking that they exist.
 */
#include "lua/lua_const.h"

#include "engine/paths/paths.h"
#include "resload/res_config.h"

std::string LuaConst::luaDir() { return engine::Paths::WritableDataFolder() + "/" + osDir + "/Lua"; }

std::string LuaConst::luaDebuggerDir() { return luaDir() + "/mobdebug/"; }

std::vector<std::string> LuaConst::luaResDirs() {
    const std::string base = engine::Paths::AppDataFolder() + "/Res/";
    // Each entry ends in a slash, unlike luaDir.
    return {base + ResConfig::LUA_PATH_GAME + "/", base + ResConfig::LUA_PATH_FRAME + "/",
            base + ResConfig::LUA_PATH_BINDING + "/"};
}
