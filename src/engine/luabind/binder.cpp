// Lays the exposed classes into a Lua state: a table per class at its dotted global name
// (static operations, constants, static properties through its metatable, inherited statics
// from the base's table) and a metatable per class for its values (operations, properties,
// metamethods, collection).
//
// Property lookups go through small Lua functions rather than C ones: the VM runs them without
// crossing into C, which keeps `obj:Method()` nearly as cheap as a plain table lookup.

#include "engine/luabind/binder.h"

#include <string>
#include <string_view>

#include "engine/luabind/callable.h"
#include "engine/luabind/class_registry.h"
#include "engine/luabind/object_box.h"

namespace engine::lua {
namespace {

// The chunk returns four factories, and each call to one makes a closure over the tables of a
// single class. A method wins over a getter of the same name, and an unknown name reads as nil but
// raises an error when written on an instance. The locals on top keep the closures working if a
// script later replaces those globals.
const char kGlue[] = R"lua(
local rawset, error, tostring = rawset, error, tostring
local function instanceIndex(methods, getters)
  return function(self, k)
    local m = methods[k]
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then return g(self) end
    return nil
  end
end
local function instanceNewIndex(setters, className)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then return s(self, v) end
    error("cannot set '" .. tostring(k) .. "': " .. className .. " has no such writable member", 2)
  end
end
local function staticIndex(getters, base)
  return function(t, k)
    local g = getters[k]
    if g ~= nil then return g() end
    if base ~= nil then return base[k] end
    return nil
  end
end
local function staticNewIndex(setters, getters, className)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then return s(v) end
    -- A plain field here would hide the property from every later read.
    if getters[k] ~= nil then error("cannot set '" .. tostring(k) .. "': " .. className .. "." .. tostring(k) .. " is read-only", 2) end
    rawset(t, k, v)
  end
end
return instanceIndex, instanceNewIndex, staticIndex, staticNewIndex
)lua";

// Registry references to the four factories, held only while BindClasses runs.
struct Glue {
    int instanceIndex, instanceNewIndex, staticIndex, staticNewIndex;
};

// The length passed leaves out the array's terminating zero, which is not part of the Lua source.
Glue LoadGlue(lua_State* L) {
    if (luaL_loadbuffer(L, kGlue, sizeof kGlue - 1, "=binding") != 0 || lua_pcall(L, 0, 4, 0) != 0) {
        throw std::logic_error(std::string("binding glue failed: ") + lua_tostring(L, -1));
    }
    Glue g{};
    // luaL_ref pops the top of the stack, so the results are taken in the reverse of the order in
    // which the chunk returns them.
    g.staticNewIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    g.staticIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    g.instanceNewIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    g.instanceIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    return g;
}

// Lua frees the box's memory itself, so only what the box holds is ended here: an owned value
// through its class's destroyValue, an ObjectBox by a direct destructor call. Emptying the kind
// afterwards keeps a second run from destroying the same value again.
int BoxGc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return 0;
    if (b->kind == Box::kOwned && b->Cls()->destroyValue) b->Cls()->destroyValue(b->Ptr());
    if (b->kind == Box::kObject) static_cast<ObjectBox*>(b)->~ObjectBox();
    b->kind = Box::kEmpty;
    b->magic = 0;
    return 0;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b || b->Dead() || !b->Ptr()) {
        lua_pushliteral(L, "null");
    } else {
        lua_pushfstring(L, "%s: %p", b->Cls()->name.c_str(), b->Ptr());
    }
    return 1;
}

// Boxes are equal when they hold the same address, even if they are separate userdata. Two
// different boxes with null pointers are not equal.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->Ptr() == b->Ptr() && a->Ptr() != nullptr);
    return 1;
}

// t[k] = a table, created when missing.
void SubTable(lua_State* L, int t, std::string_view key) {
    lua_pushlstring(L, key.data(), key.size());
    // Raw access skips metatables, so a table that a class would inherit through __index is not
    // taken for its own, and the write below does not run into __newindex. A value at the key that
    // is not a table is replaced.
    lua_rawget(L, t);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, t);
}

// Pushes the table at a dotted global name, creating the path.
void PushClassTable(lua_State* L, const std::string& name) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        // For "A.B" the first pass takes "A" (start 0, dot 1) and the second "B" (start 2, no dot,
        // so the rest of the name).
        const std::string_view part =
            std::string_view(name).substr(start, dot == std::string::npos ? dot : dot - start);
        SubTable(L, lua_gettop(L), part);
        // Drops the parent table, so that exactly one value, the innermost table, is left for the
        // caller.
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

// Builds the metatable for a class's values from the all... members of ClassInfo and leaves the
// stack as it found it.
void BindInstances(lua_State* L, const ClassInfo& c, const Glue& glue) {
    lua_newtable(L);  // the metatable
    const int mt = lua_gettop(L);

    lua_createtable(L, 0, static_cast<int>(c.allMethods.size()));
    for (const auto& [name, set] : c.allMethods) {
        PushOverloads(L, set);
        lua_setfield(L, -2, name.c_str());
    }
    const int methods = lua_gettop(L);

    // Without getters the method table itself serves as __index, which saves a function call on
    // each lookup.
    if (c.allGetters.empty()) {
        lua_pushvalue(L, methods);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, glue.instanceIndex);
        lua_pushvalue(L, methods);
        lua_createtable(L, 0, static_cast<int>(c.allGetters.size()));
        for (const auto& [name, getter] : c.allGetters) {
            PushCallable(L, getter);
            lua_setfield(L, -2, name.c_str());
        }
        lua_call(L, 2, 1);
    }
    lua_setfield(L, mt, "__index");

    // Installed even when there are no setters, so that assigning to an unknown member raises an
    // error that names the class.
    lua_rawgeti(L, LUA_REGISTRYINDEX, glue.instanceNewIndex);
    lua_createtable(L, 0, static_cast<int>(c.allSetters.size()));
    for (const auto& [name, setter] : c.allSetters) {
        PushCallable(L, setter);
        lua_setfield(L, -2, name.c_str());
    }
    lua_pushstring(L, c.name.c_str());
    lua_call(L, 2, 1);
    lua_setfield(L, mt, "__newindex");
    lua_pop(L, 1);  // methods

    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, mt, "__tostring");
    lua_pushcfunction(L, BoxEq);
    lua_setfield(L, mt, "__eq");
    // Comes after the defaults, so a class's own __tostring or __eq replaces the one set above. A
    // __gc given here would replace BoxGc as well, and with it the clean-up of the box.
    for (const auto& [name, set] : c.allMetas) {
        PushOverloads(L, set);
        lua_setfield(L, mt, name.c_str());
    }
    lua_pushstring(L, c.name.c_str());
    lua_setfield(L, mt, "__name");

    // The metatable is filed in the registry under the address of its ClassInfo, so that object
    // must not move while the state is in use.
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&c));
    lua_pushvalue(L, mt);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
}

// Fills the class's global table with plain fields first, which later reads find without any
// metamethod. The metatable only answers for names that are absent from the table.
void BindStatics(lua_State* L, const ClassInfo& c, const Glue& glue) {
    PushClassTable(L, c.name);
    const int t = lua_gettop(L);
    // The class table names its class, so that scripts can pass a type ("CacheLoad(..., TextAsset)").
    lua_pushstring(L, c.name.c_str());
    lua_setfield(L, t, "__name");
    for (const auto& [name, set] : c.functions) {
        PushOverloads(L, set);
        lua_setfield(L, t, name.c_str());
    }
    for (const auto& [name, value] : c.numbers) {
        lua_pushnumber(L, value);
        lua_setfield(L, t, name.c_str());
    }
    for (const auto& [name, value] : c.texts) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, t, name.c_str());
    }
    // A hidden base gets no global table from BindClasses, so there is nothing to chain to.
    const bool hasBase = c.base && !c.base->hidden;
    if (hasBase || !c.allStaticGetters.empty() || !c.allStaticSetters.empty()) {
        lua_newtable(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, glue.staticIndex);
        lua_createtable(L, 0, static_cast<int>(c.allStaticGetters.size()));
        for (const auto& [name, getter] : c.allStaticGetters) {
            PushCallable(L, getter);
            lua_setfield(L, -2, name.c_str());
        }
        if (hasBase) {
            // Creates the base's table if it is not bound yet. Binding the base later fills that
            // same table, so the order of the classes does not matter here.
            PushClassTable(L, c.base->name);
        } else {
            lua_pushnil(L);
        }
        lua_call(L, 2, 1);
        lua_setfield(L, -2, "__index");
        lua_rawgeti(L, LUA_REGISTRYINDEX, glue.staticNewIndex);
        lua_createtable(L, 0, static_cast<int>(c.allStaticSetters.size()));
        for (const auto& [name, setter] : c.allStaticSetters) {
            PushCallable(L, setter);
            lua_setfield(L, -2, name.c_str());
        }
        // Only the names matter in this table: staticNewIndex uses it to tell a read-only
        // property, which is an error to assign, from a new plain field, which it stores.
        lua_createtable(L, 0, static_cast<int>(c.allStaticGetters.size()));
        for (const auto& [name, getter] : c.allStaticGetters) {
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, name.c_str());
        }
        lua_pushstring(L, c.name.c_str());
        lua_call(L, 3, 1);
        lua_setfield(L, -2, "__newindex");
        // Attached last, so that the fields set above are stored directly and do not pass through
        // __newindex.
        lua_setmetatable(L, t);
    }
    lua_pop(L, 1);
}

}  // namespace

void BindClasses(lua_State* L) {
    ClassRegistry& registry = ClassRegistry::Global();
    // The class list and the merged member tables are read below, so the registry has to be built
    // first.
    registry.EnsureBuilt();
    const Glue glue = LoadGlue(L);
    for (const ClassInfo* c : registry.Classes()) {
        if (c->hasInstances) BindInstances(L, *c, glue);
    }
    for (const ClassInfo* c : registry.Classes()) {
        if (!c->hidden) BindStatics(L, *c, glue);
    }
    // The closures made from the factories keep their own upvalues, so the factories can be
    // released once all classes are bound.
    luaL_unref(L, LUA_REGISTRYINDEX, glue.instanceIndex);
    luaL_unref(L, LUA_REGISTRYINDEX, glue.instanceNewIndex);
    luaL_unref(L, LUA_REGISTRYINDEX, glue.staticIndex);
    luaL_unref(L, LUA_REGISTRYINDEX, glue.staticNewIndex);
}

}  // namespace engine::lua
