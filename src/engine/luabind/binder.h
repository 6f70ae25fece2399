#pragma once
// Lays every exposed class (class_registry.h) into a Lua state; see binder.cpp.

#include "engine/luabind/lua_api.h"

namespace engine::lua {

void BindClasses(lua_State* L);

}  // namespace engine::lua
