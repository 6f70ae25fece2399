/*
 * Runs the opener of each of five native modules in protected mode and stores its result in
 * package.loaded, the table that require consults before it searches for a file. Each opening
 * restores the stack height, so one that raises an error does not disturb the next.
 */
#include "engine/luabind/native_modules.h"

#include <string>

#include "engine/log/log.h"

// Debian's static builds for the Lua 5.1 C API (lua-lpeg-dev, lua-cjson-dev).
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace engine::lua {
namespace {

// package.loaded[name] = opener(name), in protected mode.
void OpenInto(lua_State* L, const char* name, lua_CFunction opener) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    const int loaded = lua_gettop(L);
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        Log::Error(std::string("Lua module ") + name + " could not be opened: " + lua_tostring(L, -1));
    } else {
        // An opener may return nil. Storing nil would leave the entry absent and require would go
        // on searching, so true stands in.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushboolean(L, 1);
        }
        lua_setfield(L, loaded, name);
    }
    lua_settop(L, top);
}

}  // namespace

void OpenNativeModules(lua_State* L) {
    OpenInto(L, "pb", OpenPb);
    OpenInto(L, "struct", OpenStruct);
    OpenInto(L, "lpeg", luaopen_lpeg);
    OpenInto(L, "cjson", luaopen_cjson);
    OpenInto(L, "cjson.safe", luaopen_cjson_safe);
}

}  // namespace engine::lua
