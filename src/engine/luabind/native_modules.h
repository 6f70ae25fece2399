#pragma once
// The native modules every script may require: "pb" (protocol buffers), "struct" (binary
// packing), "lpeg" (parsing expression grammars), "cjson" and "cjson.safe" (JSON; the safe
// variant returns nil and a message instead of raising).

#include "engine/luabind/lua_api.h"

namespace engine::lua {

// luaopen-style entry points of our own modules: each pushes its module table.
int OpenStruct(lua_State* L);
int OpenPb(lua_State* L);

// Opens all five into package.loaded; a module that fails to open is logged and left out.
void OpenNativeModules(lua_State* L);

}  // namespace engine::lua
