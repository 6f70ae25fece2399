#pragma once
// 64-bit integers beyond a double's exact range travel as LuaJIT's own int64_t / uint64_t cdata
// (what `1LL` and `ffi.new("int64_t")` make), so that a script sees the exact value and can hand
// it back. The C API knows no cdata, so both directions go through a few FFI helpers that are
// made once per state on first use.

#include <cstdint>

#include "engine/luabind/lua_api.h"

namespace engine::lua {

// What lua_type answers for a cdata value (LuaJIT has no public name for it).
inline constexpr int kLuaTypeCdata = 10;

struct Int64Cdata {
    std::uint64_t bits = 0;
    bool isUnsigned = false;
};

inline bool IsCdata(lua_State* L, int idx) { return lua_type(L, idx) == kLuaTypeCdata; }

// True when the value at idx is an int64_t or uint64_t cdata; its bits then land in `out`.
bool ReadInt64Cdata(lua_State* L, int idx, Int64Cdata& out);
// Pushes a new int64_t (or uint64_t) cdata holding `bits`.
void PushInt64Cdata(lua_State* L, Int64Cdata value);

}  // namespace engine::lua
