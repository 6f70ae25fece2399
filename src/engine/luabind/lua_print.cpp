/*
 * Gives scripts a print that builds its line in C++ straight from the argument slots, choosing the
 * text by each value's type, and passes the finished line to the owning state, which picks the
 * sink.
 */
#include "engine/luabind/lua_print.h"

#include <cinttypes>
#include <cstdio>

#include "engine/luabind/lua_state.h"

namespace engine::lua {

std::string FormatPrint(lua_State* L) {
    std::string line;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line += "    ";
        switch (lua_type(L, i)) {
            case LUA_TSTRING:
            case LUA_TNUMBER: {
                // A copy, so that a number argument is not turned into a string in place.
                lua_pushvalue(L, i);
                std::size_t len = 0;
                // The length is taken too, so that a string with embedded zero bytes is kept
                // whole.
                const char* s = lua_tolstring(L, -1, &len);
                line.append(s, len);
                lua_pop(L, 1);
                break;
            }
            case LUA_TNIL: line += "nil"; break;
            case LUA_TBOOLEAN: line += lua_toboolean(L, i) ? "true" : "false"; break;
            default: {
                // A value with __tostring prints as that says, as in stock Lua.
                if (luaL_callmeta(L, i, "__tostring")) {
                    std::size_t len = 0;
                    const char* s = lua_tolstring(L, -1, &len);
                    if (!s) luaL_error(L, "'__tostring' must return a string to 'print'");
                    line.append(s, len);
                    lua_pop(L, 1);
                    break;
                }
                char buf[96];
                // A table at address 0x1f40 gives "table:0x1f40". An 8-letter type name, ":0x", 16
                // digits and the terminator need 28 of the 96 bytes.
                std::snprintf(buf, sizeof buf, "%s:0x%" PRIxPTR, luaL_typename(L, i),
                              reinterpret_cast<std::uintptr_t>(lua_topointer(L, i)));
                line += buf;
                break;
            }
        }
    }
    return line;
}

static int Print(lua_State* L) {
    std::string line = FormatPrint(L);
    // The state is looked up through the registry, which coroutines share, so print works inside
    // them as well.
    if (LuaState* state = LuaState::From(L)) state->Print(line);
    return 0;
}

void InstallPrint(lua_State* L) {
    lua_pushcfunction(L, Print);
    lua_setglobal(L, "print");
}

}  // namespace engine::lua
