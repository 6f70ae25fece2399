#pragma once
// The LuaJIT C API (Lua 5.1 with the 2.1 extensions), included in one place.

#include <lua.hpp>
