/*
 * Puts bound C++ operations behind C functions that Lua can call. The Callable, or the set of
 * overloads, sits in the closure's first upvalue; a call fetches it, picks a form if there are
 * several, and runs it through Protect, which turns C++ exceptions into Lua errors. Closures from
 * PushCallable and PushOverloads only point at their Callables, which must outlive the state's use
 * of them, while PushOwnedCallable ties the Callable's life to the closure.
 */
#include "engine/luabind/callable.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace engine::lua {
namespace {

int CallOne(lua_State* L) { return Protect(L, static_cast<Callable*>(lua_touserdata(L, lua_upvalueindex(1)))); }

std::string ArgumentTypes(lua_State* L) {
    std::string out;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ", ";
        out += luaL_typename(L, i);
    }
    return out.empty() ? "no arguments" : out;
}

int CallOverloaded(lua_State* L) {
    const auto* set = static_cast<const Overloads*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int top = lua_gettop(L);
    int given = top;
    while (given > 0 && lua_isnil(L, given)) --given;
    // An arity of -1, as a RawCallable has, never raises this.
    int most = top;
    for (const Callable* c : *set) most = std::max(most, c->Arity());
    // Raising the top refills the dropped slots with nil, which is what they held, and past the
    // arguments given it adds the nils that absent trailing arguments stand for.
    for (int count = given; count <= most; ++count) {
        // With forms of one and three parameters, a call f(1, nil) has given = 1 and most = 3, so
        // it is tried with 1, 2 and 3 arguments. Within one count, the earlier form in the set
        // wins.
        lua_settop(L, count);
        for (Callable* c : *set) {
            if (c->Matches(L)) return Protect(L, c);
        }
    }
    lua_settop(L, top);
    {
        // The block ends the string's life before lua_error, which does not return.
        const std::string text = "no form of '" + set->front()->FullName() + "' takes (" + ArgumentTypes(L) + ")";
        luaL_where(L, 1);
        lua_pushlstring(L, text.data(), text.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Sets of overloads are shared by every state and kept for the process.
const Overloads* KeepSet(const Overloads& set) {
    static std::mutex mutex;
    static std::map<Overloads, std::unique_ptr<Overloads>> kept;
    std::lock_guard lock(mutex);
    // Keyed by the set's contents, so equal sets share one copy whose address stays fixed while
    // the map grows.
    auto& slot = kept[set];
    if (!slot) slot = std::make_unique<Overloads>(set);
    return slot.get();
}

const char kOwnedCallableMeta[] = "torvane.callable";

int CollectCallable(lua_State* L) {
    auto** slot = static_cast<Callable**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

int CallOwned(lua_State* L) {
    auto** slot = static_cast<Callable**>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, *slot);
}

}  // namespace

namespace detail {

void PushConvertError(lua_State* L, const Callable& c, const ConvertError& e) {
    luaL_where(L, 1);
    const std::string text =
        "bad argument #" + std::to_string(e.Index()) + " to '" + c.FullName() + "' (" + e.what() + ")";
    lua_pushlstring(L, text.data(), text.size());
    lua_concat(L, 2);
}

// Passes the message on without adding a position or function name, unlike the other two.
void PushScriptError(lua_State* L, const LuaException& e) {
    lua_pushlstring(L, e.Message().data(), e.Message().size());
}

void PushCppError(lua_State* L, const Callable& c, const std::exception& e) {
    luaL_where(L, 1);
    const std::string text = c.FullName() + ": " + e.what();
    lua_pushlstring(L, text.data(), text.size());
    lua_concat(L, 2);
}

}  // namespace detail

int Protect(lua_State* L, Callable* c) {
    try {
        return c->Call(L);
    } catch (const ConvertError& e) {
        detail::PushConvertError(L, *c, e);
    } catch (const LuaException& e) {
        detail::PushScriptError(L, e);
    } catch (const std::exception& e) {
        detail::PushCppError(L, *c, e);
    }
    // No catch (...): LuaJIT raises Lua errors as foreign exceptions through C++ frames, and a
    // Lua error from inside the operation (a nested call) must go on unwinding as it is.
    return lua_error(L);
}

void PushCallable(lua_State* L, Callable* c) {
    // A callable with its own entry skips the virtual Call; the rest go through CallOne. Both
    // expect the Callable in upvalue 1.
    const lua_CFunction entry = c->Entry();
    lua_pushlightuserdata(L, c);
    lua_pushcclosure(L, entry ? entry : CallOne, 1);
}

void PushOverloads(lua_State* L, const Overloads& set) {
    if (set.size() == 1) {
        PushCallable(L, set.front());
        return;
    }
    lua_pushlightuserdata(L, const_cast<Overloads*>(KeepSet(set)));
    lua_pushcclosure(L, CallOverloaded, 1);
}

void PushOwnedCallable(lua_State* L, std::unique_ptr<Callable> c) {
    auto** slot = static_cast<Callable**>(lua_newuserdata(L, sizeof(Callable*)));
    *slot = nullptr;
    // Creates the metatable on first use in a state; later calls just push the existing one.
    if (luaL_newmetatable(L, kOwnedCallableMeta)) {
        lua_pushcfunction(L, CollectCallable);
        lua_setfield(L, -2, "__gc");
    }
    // The metatable goes on while the slot is still null, so CollectCallable never meets an unset
    // pointer, and ownership passes to the userdata only once it can be collected properly.
    lua_setmetatable(L, -2);
    *slot = c.release();
    lua_pushcclosure(L, CallOwned, 1);
}

}  // namespace engine::lua
