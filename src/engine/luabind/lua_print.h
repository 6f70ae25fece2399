#pragma once
// The scripts' print: every argument as text — strings and numbers as themselves, nil as
// "nil", booleans as "true" / "false", a value with a __tostring metamethod as what that returns,
// any other value as its type name, ":0x" and its address in hexadecimal — joined with four
// spaces, and handed to the state's print sink.

#include <string>

#include "engine/luabind/lua_api.h"

namespace engine::lua {

// The print line of the values at stack indexes 1..top.
std::string FormatPrint(lua_State* L);
// Replaces the global print.
void InstallPrint(lua_State* L);

}  // namespace engine::lua
