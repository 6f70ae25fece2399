/*
 * Turns Lua failures into C++ exceptions. The handler runs while the failing call's stack still
 * stands and appends the traceback; the combined text is later cut at that marker into message and
 * traceback.
 */
#include "engine/luabind/lua_error.h"

#include <cstring>

namespace engine::lua {

LuaException::LuaException(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

void ThrowTypeError(lua_State* L, int idx, const char* expected) {
    throw ConvertError(idx, std::string(expected) + " expected, got " + luaL_typename(L, idx));
}

int TracebackHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
            msg = lua_tostring(L, -1);
        } else {
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

LuaException MakeException(const char* text) {
    if (!text) return LuaException("unknown Lua error", "");
    const char* marker = std::strstr(text, "\nstack traceback:");
    if (!marker) return LuaException(text, "");
    // "a.lua:1: x\nstack traceback:\n..." gives the message "a.lua:1: x"; marker + 1 skips the
    // newline, which the constructor puts back for what().
    return LuaException(std::string(text, marker), std::string(marker + 1));
}

}  // namespace engine::lua
