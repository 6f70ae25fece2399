/*
 * Implements C++ handles on Lua values. A handle is made from a stack value, and pushes that value
 * back whenever it has to be inspected or compared. The table lookups build on this: they push the
 * table, fetch the field, wrap the result in a new handle, and let a guard restore the stack top.
 */
#include "engine/luabind/lua_ref.h"

#include "engine/core/main_thread_queue.h"
#include "engine/luabind/lua_calls.h"

namespace engine::lua {

namespace detail {
RefCell::~RefCell() {
    // A closed state has already freed its registry, so there is no slot left to give back.
    if (ref == LUA_NOREF || ref == LUA_REFNIL || !state->alive) return;
    if (state->OnStateThread()) {
        luaL_unref(state->L, LUA_REGISTRYINDEX, ref);
        return;
    }
    // The job captures the shared StateLife, not this cell, which is about to vanish. It tests
    // alive again because the state may close before the queue gets to it.
    MainThreadQueue::Shared().Post([s = state, r = ref] {
        if (s->alive) luaL_unref(s->L, LUA_REGISTRYINDEX, r);
    });
}
}  // namespace detail

LuaRef::LuaRef(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return;
    // Looked up before anything is pushed or referenced: when it throws, the stack is unchanged
    // and no slot has been taken.
    const auto& life = detail::StateLifeOf(L);
    lua_pushvalue(L, idx);
    // References are made on the main thread's registry (shared by every thread of the state).
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    cell_ = std::make_shared<detail::RefCell>(life, ref);
}

void LuaRef::Push(lua_State* L) const {
    if (IsNil()) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
}

int LuaRef::Type() const {
    if (IsNil()) return LUA_TNIL;
    lua_State* L = cell_->state->L;
    Push(L);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

std::string LuaRef::TypeName() const {
    if (IsNil()) return "nil";
    return lua_typename(cell_->state->L, Type());
}

bool LuaRef::operator==(const LuaRef& other) const {
    // Two empty references are equal; an empty and a full one are not. A reference into a closed
    // state counts as empty here.
    if (IsNil() || other.IsNil()) return IsNil() && other.IsNil();
    if (cell_ == other.cell_) return true;
    // Values of different states cannot be put on one stack to be compared.
    if (cell_->state != other.cell_->state) return false;
    lua_State* L = cell_->state->L;
    Push(L);
    other.Push(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

const void* LuaRef::Address() const {
    if (IsNil()) return nullptr;
    lua_State* L = cell_->state->L;
    Push(L);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

LuaRef LuaTable::GetRef(std::string_view key) const {
    if (IsNil()) return {};
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    Push(L);
    if (!lua_istable(L, -1)) return {};
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    return LuaRef(L, -1);
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
    LuaRef ref = GetRef(key);
    if (ref.Type() != LUA_TFUNCTION) return {};
    return LuaFunction(std::move(ref));
}

LuaFunction LuaTable::GetMethod(std::string_view key) const {
    if (IsNil()) return {};
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->state->traceback);
    const int handler = lua_gettop(L);
    // The getter runs under lua_pcall because an __index function may raise an error, which
    // outside a protected call would end in the panic handler.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->state->getter);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, handler) != 0) detail::ThrowCallError(L);
    if (!lua_isfunction(L, -1)) return {};
    return LuaFunction(L, -1);
}

LuaTable LuaTable::GetMetatable() const {
    if (IsNil()) return {};
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    Push(L);
    if (!lua_getmetatable(L, -1)) return {};
    return LuaTable(LuaRef(L, -1));
}

}  // namespace engine::lua

namespace engine::lua::detail {
// The text is copied into the exception before unwinding lets the caller's StackGuard pop the Lua
// string.
void ThrowCallError(lua_State* L) { throw MakeException(lua_tostring(L, -1)); }
}  // namespace engine::lua::detail
