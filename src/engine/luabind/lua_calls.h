#pragma once
// The call and field templates of LuaFunction and LuaTable (lua_ref.h); included by convert.h,
// whose conversions they use.

#include "engine/luabind/convert.h"

namespace engine::lua {

namespace detail {
// Pushes the message handler and the function of `cell`; returns the handler's index.
inline int BeginCall(lua_State* L, const RefCell& cell) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell.state->traceback);
    const int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell.ref);
    return handler;
}
// The same when the caller knows where the handler lands.
inline void PushCall(lua_State* L, const RefCell& cell) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell.state->traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell.ref);
}
// The error on top of the stack as a LuaException.
[[noreturn]] void ThrowCallError(lua_State* L);
}  // namespace detail

template <typename PushArgs>
void LuaFunction::CallWith(PushArgs&& pushArgs) const {
    if (IsNil()) return;
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    const int handler = guard.Top() + 1;
    detail::PushCall(L, *cell_);
    const int n = pushArgs(L);
    if (lua_pcall(L, n, 0, handler) != 0) detail::ThrowCallError(L);
}

template <typename T, typename... A>
void LuaFunction::CallLending(T& lent, const A&... args) const {
    if (IsNil()) return;
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    // The lent value first, below the call: the call pops its arguments, and this slot keeps
    // the userdata from being collected before it is expired.
    RefBox* box = PushLent(L, &lent, Convert<T>::Class());
    const int handler = guard.Top() + 2;
    detail::PushCall(L, *cell_);
    (lua::Push(L, args), ...);
    lua_pushvalue(L, handler - 1);
    const int status = lua_pcall(L, static_cast<int>(sizeof...(A)) + 1, 0, handler);
    ExpireLent(box);
    if (status != 0) detail::ThrowCallError(L);
}

template <typename... A>
void LuaFunction::Call(const A&... args) const {
    if (IsNil()) return;
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    const int handler = guard.Top() + 1;
    detail::PushCall(L, *cell_);
    (lua::Push(L, args), ...);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), 0, handler) != 0) detail::ThrowCallError(L);
}

template <typename R, typename... A>
R LuaFunction::Invoke(const A&... args) const {
    if (IsNil()) {
        if constexpr (std::is_default_constructible_v<R>) {
            return R{};
        } else {
            throw std::logic_error("call of an empty Lua function");
        }
    }
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    const int handler = detail::BeginCall(L, *cell_);
    (lua::Push(L, args), ...);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), 1, handler) != 0) detail::ThrowCallError(L);
    try {
        return lua::Get<R>(L, -1);
    } catch (const ConvertError& e) {
        throw std::runtime_error(std::string("result of a Lua function: ") + e.what());
    }
}

template <typename T>
T LuaTable::Get(std::string_view key) const {
    if (IsNil()) return T{};
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    return lua::Get<T>(L, -1);
}

template <typename T>
void LuaTable::Set(std::string_view key, const T& value) const {
    if (IsNil()) return;
    lua_State* L = cell_->state->L;
    detail::StackGuard guard(L);
    Push(L);
    if (!lua_istable(L, -1)) return;
    lua_pushlstring(L, key.data(), key.size());
    lua::Push(L, value);
    lua_rawset(L, -3);
}

}  // namespace engine::lua
