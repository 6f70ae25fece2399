#include "engine/luabind/object_box.h"

#include <stdexcept>
#include <string>

#include "engine/luabind/class_registry.h"

namespace engine::lua {
namespace {
// Registry key of the table object id -> userdata (weak values: a userdata that no script
// holds any more may go; the next push makes a new one).
char kObjectCacheKey;
}  // namespace

void PushMetatable(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        throw std::logic_error("the class " + cls->name + " is not bound in this Lua state");
    }
}

static void PushObjectCache(lua_State* L) {
    lua_pushlightuserdata(L, &kObjectCacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &kObjectCacheKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushObject(lua_State* L, Object* object, const ClassInfo* staticClass) {
    if (!object || !object->Alive()) {
        lua_pushnil(L);
        return;
    }
    PushObjectCache(L);
    const lua_Number key = static_cast<lua_Number>(object->InstanceId());
    lua_pushnumber(L, key);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const ClassInfo* cls = ClassRegistry::Global().ClassOfObject(object, staticClass);
    if (!cls || !cls->fromObject) {
        lua_pop(L, 1);
        throw std::logic_error("an engine object of a class not exposed to Lua cannot be passed to scripts");
    }
    void* ptr = cls->fromObject(object);
    PushMetatable(L, cls);
    void* mem = lua_newuserdata(L, sizeof(ObjectBox));
    ObjectBox* b = new (mem) ObjectBox();
    b->kind = Box::kObject;
    b->ptr = ptr;
    b->classIndex = cls->index;
    b->life = object->LifeToken();
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    // cache[id] = userdata, leaving the userdata on top
    lua_pushnumber(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void PushBorrowed(lua_State* L, void* ptr, const ClassInfo* cls) {
    if (!ptr) {
        lua_pushnil(L);
        return;
    }
    PushMetatable(L, cls);
    void* mem = lua_newuserdata(L, sizeof(RefBox));
    RefBox* b = new (mem) RefBox();
    b->kind = Box::kBorrowed;
    b->ptr = ptr;
    b->classIndex = cls->index;
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
}

bool IsEmpty(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    Box* b = ToBox(L, idx);
    return b && (b->Dead() || !b->Ptr());
}

}  // namespace engine::lua
