#pragma once
// References from C++ to Lua values, kept in the Lua registry. Copies share one registry slot;
// the slot is released when the last copy goes (on the state's thread: a copy dropped on a
// worker thread hands the release to the main-thread queue). A reference outliving its state
// reads as nil and calling it does nothing.
//
// LuaFunction calls with any fixed number of arguments without building a container; a script
// error comes back as LuaException with the Lua traceback. Calls run on the main Lua thread.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/luabind/lua_api.h"

namespace engine::lua {

namespace detail {
struct StateLife {
    lua_State* L = nullptr;
    std::atomic<bool> alive{true};
    int traceback = LUA_NOREF;                            // registry slot of the message handler
    int getter = LUA_NOREF;                               // registry slot of t[k] with metamethods
    std::thread::id thread = std::this_thread::get_id();  // the only thread that may touch L

    bool OnStateThread() const { return std::this_thread::get_id() == thread; }
};

struct RefCell {
    std::shared_ptr<StateLife> state;
    int ref = LUA_NOREF;
    RefCell(std::shared_ptr<StateLife> s, int r) : state(std::move(s)), ref(r) {}
    ~RefCell();
    RefCell(const RefCell&) = delete;
    RefCell& operator=(const RefCell&) = delete;
};

// The life of the state `L` belongs to (any of its threads); throws std::logic_error for a
// state not made by LuaState.
const std::shared_ptr<StateLife>& StateLifeOf(lua_State* L);

// Restores the stack top on every way out of a scope.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int Top() const { return top_; }

private:
    lua_State* L_;
    int top_;
};
}  // namespace detail

class LuaRef {
public:
    LuaRef() = default;
    // Refers to the value at idx of L; nil makes an empty reference.
    LuaRef(lua_State* L, int idx);

    bool IsNil() const { return !cell_ || !cell_->state->alive; }
    explicit operator bool() const { return !IsNil(); }
    // The state's main thread, or null for an empty reference or a closed state.
    lua_State* State() const { return IsNil() ? nullptr : cell_->state->L; }
    // Pushes the value onto L (a thread of the same state): nil when empty.
    void Push(lua_State* L) const;
    int Type() const;  // LUA_TNIL when empty
    void Reset() { cell_.reset(); }
    // The same Lua value (raw equality).
    bool operator==(const LuaRef& other) const;
    // The value's address (tables, functions, userdata, threads), for identity.
    const void* Address() const;
    // Whether the calling thread may use this reference's state.
    bool OnStateThread() const { return cell_ && cell_->state->OnStateThread(); }
    std::string TypeName() const;

protected:
    std::shared_ptr<detail::RefCell> cell_;
};

class LuaFunction : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaFunction() = default;
    explicit LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {}

    // Calls with the arguments converted to Lua; results are dropped.
    template <typename... A>
    void Call(const A&... args) const;
    // Calls and converts the first result to R (nil gives R's empty value where it has one).
    template <typename R, typename... A>
    R Invoke(const A&... args) const;
    // pushArgs(L) pushes the arguments and returns how many: any arity, no container.
    template <typename PushArgs>
    void CallWith(PushArgs&& pushArgs) const;
    // Calls with `args` followed by `lent`, an exposed value lent for this call only: the script
    // reads and changes `lent` itself (nothing is copied, nothing is left for the collector to
    // destroy), and if it keeps the value past the call, using it then is a Lua error.
    template <typename T, typename... A>
    void CallLending(T& lent, const A&... args) const;
};

class LuaTable : public LuaRef {
public:
    using LuaRef::LuaRef;
    LuaTable() = default;
    explicit LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {}

    // t[key] (raw), converted; metamethods are not consulted.
    template <typename T>
    T Get(std::string_view key) const;
    LuaRef GetRef(std::string_view key) const;
    LuaFunction GetFunction(std::string_view key) const;  // empty when not a function
    // t[key] with metamethods (methods an object inherits from its class); a script error in
    // an __index function throws LuaException. Empty when not a function.
    LuaFunction GetMethod(std::string_view key) const;
    template <typename T>
    void Set(std::string_view key, const T& value) const;
    LuaTable GetMetatable() const;
};

}  // namespace engine::lua
