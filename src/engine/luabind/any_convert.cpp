/*
 * Carries loosely typed values between Lua and C++ as std::any. Get chooses the held type from the
 * Lua type, while Push tries a fixed list of exact C++ types, so a round trip can change the type:
 * an int pushed to Lua comes back as a double. Lua values with no plain C++ form travel as a
 * LuaRef, which Push turns back into the Lua value.
 */
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/luabind/convert.h"

namespace engine::lua {

std::any Convert<std::any>::Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return std::any(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: return std::any(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: return std::any(Convert<std::string>::Get(L, idx));
        default: break;
    }
    if (Box* b = ToBox(L, idx); b && b->Cls() && b->Cls()->isObject && b->Cls()->fromObject) {
        // Engine objects travel as Object*: the receiver casts to what it expects.
        const ClassInfo* object = ClassSlot<Object>();
        void* p = object ? CastTo(b, object) : nullptr;
        // A dead object gives an any holding a null Object*, not an empty any, so has_value() is
        // still true for it. A failed cast falls through to the LuaRef below.
        if (p) return std::any(b->Dead() ? static_cast<Object*>(nullptr) : static_cast<Object*>(p));
    }
    return std::any(LuaRef(L, idx));
}

void Convert<std::any>::Push(lua_State* L, const std::any& v) {
    if (!v.has_value()) {
        lua_pushnil(L);
    } else if (auto* b = std::any_cast<bool>(&v)) {
        lua_pushboolean(L, *b);
    } else if (auto* i = std::any_cast<int>(&v)) {
        lua_pushnumber(L, *i);
    } else if (auto* l = std::any_cast<std::int64_t>(&v)) {
        detail::PushInteger(L, *l);
    } else if (auto* f = std::any_cast<float>(&v)) {
        lua_pushnumber(L, *f);
    } else if (auto* d = std::any_cast<double>(&v)) {
        lua_pushnumber(L, *d);
    } else if (auto* s = std::any_cast<std::string>(&v)) {
        lua_pushlstring(L, s->data(), s->size());
    } else if (auto* c = std::any_cast<const char*>(&v)) {
        Convert<const char*>::Push(L, *c);
    } else if (auto* bytes = std::any_cast<std::vector<std::uint8_t>>(&v)) {
        Convert<std::vector<std::uint8_t>>::Push(L, *bytes);
    } else if (auto* r = std::any_cast<LuaRef>(&v)) {
        r->Push(L);
    } else if (auto* o = std::any_cast<Object*>(&v)) {
        PushObject(L, *o, ClassSlot<Object>());
    } else if (auto* go = std::any_cast<SceneObject*>(&v)) {
        PushObject(L, *go, ClassSlot<SceneObject>());
    } else if (auto* comp = std::any_cast<Component*>(&v)) {
        PushObject(L, *comp, ClassSlot<Component>());
    } else {
        // any_cast matches the exact type only, so a pointer to a class derived from Component,
        // stored as that type, ends here as nil; store it as Component* instead.
        lua_pushnil(L);
    }
}

}  // namespace engine::lua
