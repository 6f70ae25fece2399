#pragma once
// TypeArg: an exposed class named by a script, as a class table (TextAsset) or as its name
// ("TextAsset"), for operations that take a run-time type.

#include <string>
#include <typeinfo>

#include "engine/luabind/class_registry.h"
#include "engine/luabind/convert.h"

namespace engine::lua {

struct TypeArg {
    const ClassInfo* info = nullptr;
    const std::type_info& Type() const { return *info->typeInfo; }
};

template <>
struct Convert<TypeArg> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING || lua_istable(L, idx); }
    static TypeArg Get(lua_State* L, int idx) {
        std::string name;
        if (lua_type(L, idx) == LUA_TSTRING) {
            name = lua_tostring(L, idx);
        } else if (lua_istable(L, idx)) {
            lua_getfield(L, idx, "__name");
            if (lua_type(L, -1) == LUA_TSTRING) name = lua_tostring(L, -1);
            lua_pop(L, 1);
            if (name.empty()) throw ConvertError(idx, "a class table expected, got a plain table");
        } else {
            ThrowTypeError(L, idx, "class or class name");
        }
        const ClassInfo* info = ClassRegistry::Global().ByName(name);
        if (!info) throw ConvertError(idx, "no class named '" + name + "'");
        return {info};
    }
    static void Push(lua_State* L, const TypeArg& t) {
        if (t.info) {
            lua_pushstring(L, t.info->name.c_str());
        } else {
            lua_pushnil(L);
        }
    }
};

}  // namespace engine::lua
