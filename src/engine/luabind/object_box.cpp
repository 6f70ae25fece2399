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

// Made on first use in a state from the class's own, sharing its fields (the same functions,
// so that __eq still pairs these values with owned ones) without __gc.
void PushMetatableWithoutGc(lua_State* L, const ClassInfo* cls) {
    void* key = const_cast<char*>(&cls->lentMetatableKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    PushMetatable(L, cls);
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, -3) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushliteral(L, "__gc");
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_remove(L, -2);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

RefBox* PushLent(lua_State* L, void* ptr, const ClassInfo* cls) {
    // The userdata before its metatable, so that nothing on the stack has to move. Until its
    // kind is set it is an empty Box, which is what a failed metatable lookup leaves behind.
    void* mem = lua_newuserdata(L, sizeof(RefBox));
    RefBox* b = new (mem) RefBox();
    PushMetatableWithoutGc(L, cls);
    lua_setmetatable(L, -2);
    b->kind = Box::kLent;
    b->ptr = ptr;
    b->classIndex = cls->index;
    return b;
}

bool IsEmpty(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    Box* b = ToBox(L, idx);
    return b && (b->Dead() || !b->Ptr());
}

}  // namespace engine::lua
