/*
 * Moves exact 64-bit integers over the Lua stack by way of small Lua functions built on LuaJIT's
 * ffi. The first conversion in a state compiles them and stores their table in the registry; later
 * ones fetch a helper by position, call it, and copy the eight payload bytes out of or into the
 * cdata.
 */
#include "engine/luabind/int64_cdata.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace engine::lua {
namespace {

char kHelpersKey;

// kind(v): 1 int64_t, 2 uint64_t, 0 anything else; and a maker for each type.
const char kHelpers[] = R"lua(
local ffi = require("ffi")
local i64, u64, istype = ffi.typeof("int64_t"), ffi.typeof("uint64_t"), ffi.istype
local function kind(v)
  if istype(i64, v) then return 1 end
  if istype(u64, v) then return 2 end
  return 0
end
return { kind, function() return i64(0) end, function() return u64(0) end }
)lua";

// Pushes helper `n` of this state.
void PushHelper(lua_State* L, int n) {
    lua_pushlightuserdata(L, &kHelpersKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, kHelpers, sizeof kHelpers - 1, "=int64") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            const std::string why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            throw std::runtime_error("64-bit integers need LuaJIT's ffi: " + why);
        }
        lua_pushlightuserdata(L, &kHelpersKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, -1, n);
    // Takes the table out from under the helper, so the net effect is one pushed value.
    lua_remove(L, -2);
}

}  // namespace

bool ReadInt64Cdata(lua_State* L, int idx, Int64Cdata& out) {
    if (!IsCdata(L, idx)) return false;
    // A relative index is made absolute, since the pushes below would shift it: with 3 values on
    // the stack, -1 becomes 3. Pseudo-indexes stay as they are.
    const int at = idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1;
    PushHelper(L, 1);
    lua_pushvalue(L, at);
    lua_call(L, 1, 1);
    const int kind = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (kind == 0) return false;
    // A boxed scalar cdata: its pointer is the payload.
    std::memcpy(&out.bits, lua_topointer(L, at), sizeof out.bits);
    out.isUnsigned = kind == 2;
    return true;
}

void PushInt64Cdata(lua_State* L, Int64Cdata value) {
    PushHelper(L, value.isUnsigned ? 3 : 2);
    lua_call(L, 0, 1);
    // The maker returned a fresh zero box, so writing over its payload changes no other value.
    std::memcpy(const_cast<void*>(lua_topointer(L, -1)), &value.bits, sizeof value.bits);
}

}  // namespace engine::lua
