#pragma once
// Bound operations: C++ functions, member functions and lambdas wrapped as Callables, and the
// C functions Lua calls them through.
//
// Arguments are read from the Lua stack in order into typed holders, the function is called,
// the result is pushed. Nothing is allocated on the way except what a conversion itself needs
// (a std::string argument). Every C++ exception is caught at the Lua boundary and raised as a
// Lua error after the C++ frames are gone.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/luabind/class_info.h"
#include "engine/luabind/convert.h"

namespace engine::lua {

// --- signatures ------------------------------------------------------------------------------

template <typename F>
struct FnTraits : FnTraits<decltype(&std::remove_cvref_t<F>::operator())> {};
template <typename R, typename... A>
struct FnTraits<R (*)(A...)> {
    using Sig = R(A...);
};
template <typename R, typename... A>
struct FnTraits<R (*)(A...) noexcept> {
    using Sig = R(A...);
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...)> {
    using Sig = R(A...);
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const> {
    using Sig = R(A...);
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) noexcept> {
    using Sig = R(A...);
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const noexcept> {
    using Sig = R(A...);
};

// A member function as a function taking the receiver first (as T*, T being the exposed class,
// which may derive from the member's class).
template <typename T, typename R, typename C, typename... A>
auto AdaptMember(R (C::*m)(A...)) {
    return [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); };
}
template <typename T, typename R, typename C, typename... A>
auto AdaptMember(R (C::*m)(A...) const) {
    return [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); };
}
template <typename T, typename R, typename C, typename... A>
auto AdaptMember(R (C::*m)(A...) noexcept) {
    return [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); };
}
template <typename T, typename R, typename C, typename... A>
auto AdaptMember(R (C::*m)(A...) const noexcept) {
    return [m](T* self, A... a) -> R { return (self->*m)(std::forward<A>(a)...); };
}

// --- arguments -------------------------------------------------------------------------------

template <typename A>
struct Arg {
    using D = std::remove_cvref_t<A>;
    static constexpr bool kPointer = std::is_pointer_v<D> && std::is_class_v<std::remove_pointer_t<D>>;
    using P = std::remove_cv_t<std::remove_pointer_t<D>>;
    static constexpr bool kBoxed = !kPointer && BoxedClass<D>;
    using Stored = std::conditional_t<kPointer, P*, std::conditional_t<kBoxed, D*, D>>;

    static Stored Get(lua_State* L, int idx, bool self) {
        if constexpr (kPointer) {
            return self ? Convert<P>::GetSelf(L, idx) : Convert<P>::GetPointer(L, idx);
        } else if constexpr (kBoxed) {
            return self ? Convert<D>::GetSelf(L, idx) : &Convert<D>::GetRef(L, idx);
        } else {
            // A flag is never guessed: nil (or nothing) where one is needed is the caller's slip,
            // not a false.
            if constexpr (std::is_same_v<D, bool>) {
                if (lua_isnoneornil(L, idx)) ThrowTypeError(L, idx, "boolean");
            }
            return Convert<D>::Get(L, idx);
        }
    }
    static bool Is(lua_State* L, int idx) {
        if constexpr (kPointer) {
            return lua_isnil(L, idx) || Convert<P>::Is(L, idx);
        } else {
            return Convert<D>::Is(L, idx);
        }
    }
    static decltype(auto) Pass(Stored& s) {
        if constexpr (kPointer) {
            return s;
        } else if constexpr (kBoxed) {
            return *s;
        } else if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) {
            return (s);
        } else {
            return std::move(s);
        }
    }
};

// --- results ---------------------------------------------------------------------------------

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <typename A, typename B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// Pushes a result; returns how many values it became.
template <typename R>
int PushResult(lua_State* L, R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (IsTuple<D>::value) {
        std::apply([L](auto&&... v) { (PushResult<decltype(v)>(L, std::forward<decltype(v)>(v)), ...); }, r);
        return static_cast<int>(std::tuple_size_v<D>);
    } else if constexpr (std::is_lvalue_reference_v<R> && BoxedClass<D>) {
        if constexpr (std::is_base_of_v<Object, D> || !std::is_copy_constructible_v<D>) {
            Convert<D*>::Push(L, const_cast<D*>(&r));
        } else {
            Convert<D>::Push(L, r);
        }
        return 1;
    } else {
        lua::Push(L, std::forward<R>(r));
        return 1;
    }
}

// --- callables -------------------------------------------------------------------------------

// Calls `c` with the Lua arguments on the stack, turning C++ exceptions into Lua errors.
int Protect(lua_State* L, Callable* c);

namespace detail {
// Push the Lua error message for a failed call (the error is raised by the caller).
void PushConvertError(lua_State* L, const Callable& c, const ConvertError& e);
void PushScriptError(lua_State* L, const LuaException& e);
void PushCppError(lua_State* L, const Callable& c, const std::exception& e);

// Protect for one callable type: its Call is not virtual here, so the conversions inline.
template <typename C>
int DirectEntry(lua_State* L) {
    auto* c = static_cast<C*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        return c->C::Call(L);
    } catch (const ConvertError& e) {
        PushConvertError(L, *c, e);
    } catch (const LuaException& e) {
        PushScriptError(L, e);
    } catch (const std::exception& e) {
        PushCppError(L, *c, e);
    }
    // No catch (...): LuaJIT raises Lua errors as foreign exceptions through C++ frames, and a
    // Lua error from inside the operation (a nested call) must go on unwinding as it is.
    return lua_error(L);
}
}  // namespace detail

template <typename F, typename R, typename... A>
class FnCallable final : public Callable {
public:
    // `method`: the first argument is the receiver, which must be present and alive.
    FnCallable(std::string name, F f, bool method)
        : Callable(std::move(name), static_cast<int>(sizeof...(A))), f_(std::move(f)), method_(method) {}

    int Call(lua_State* L) override { return Invoke(L, std::index_sequence_for<A...>{}); }

    bool Matches(lua_State* L) const override {
        if (lua_gettop(L) != static_cast<int>(sizeof...(A))) return false;
        return Match(L, std::index_sequence_for<A...>{});
    }

    lua_CFunction Entry() const override { return &detail::DirectEntry<FnCallable>; }

private:
    template <std::size_t... I>
    int Invoke(lua_State* L, std::index_sequence<I...>) {
        [[maybe_unused]] std::tuple<typename Arg<A>::Stored...> args{
            Arg<A>::Get(L, static_cast<int>(I) + 1, method_ && I == 0)...};
        if constexpr (std::is_void_v<R>) {
            std::invoke(f_, Arg<A>::Pass(std::get<I>(args))...);
            return 0;
        } else {
            return PushResult<R>(L, std::invoke(f_, Arg<A>::Pass(std::get<I>(args))...));
        }
    }
    template <std::size_t... I>
    static bool Match([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
        return (Arg<A>::Is(L, static_cast<int>(I) + 1) && ...);
    }

    F f_;
    bool method_;
};

// A plain lua_CFunction as a Callable (operations that read the stack themselves).
class RawCallable final : public Callable {
public:
    RawCallable(std::string name, lua_CFunction fn) : Callable(std::move(name), -1), fn_(fn) {}
    int Call(lua_State* L) override { return fn_(L); }
    bool Matches(lua_State*) const override { return true; }

private:
    lua_CFunction fn_;
};

template <typename Sig>
struct FnMaker;
template <typename R, typename... A>
struct FnMaker<R(A...)> {
    template <typename F>
    static std::unique_ptr<Callable> Make(std::string name, F f, bool method) {
        return std::make_unique<FnCallable<F, R, A...>>(std::move(name), std::move(f), method);
    }
};

template <typename F>
std::unique_ptr<Callable> MakeCallable(std::string name, F f, bool method) {
    return FnMaker<typename FnTraits<F>::Sig>::Make(std::move(name), std::move(f), method);
}

// --- the Lua side ----------------------------------------------------------------------------

// Pushes a Lua function for the set: one callable is called directly; several are tried in
// order, the first whose argument count and types match being called. Trailing nils count as
// absent: the forms are tried first without them, then with each of them given back in turn,
// then with nils for further arguments (a form whose last parameters take nil, such as a
// callback, is called without them).
void PushOverloads(lua_State* L, const Overloads& set);
void PushCallable(lua_State* L, Callable* c);
// Pushes a Lua function that owns `c` (collected with it).
void PushOwnedCallable(lua_State* L, std::unique_ptr<Callable> c);

// --- delegates -------------------------------------------------------------------------------

template <typename R, typename... A>
std::function<R(A...)> Convert<std::function<R(A...)>>::Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (!lua_isfunction(L, idx)) ThrowTypeError(L, idx, "function");
    LuaFunction fn(L, idx);
    return [fn = std::move(fn)](A... a) -> R {
        if constexpr (std::is_void_v<R>) {
            fn.Call(a...);
        } else {
            return fn.template Invoke<R>(a...);
        }
    };
}

template <typename R, typename... A>
void Convert<std::function<R(A...)>>::Push(lua_State* L, const std::function<R(A...)>& fn) {
    if (!fn) {
        lua_pushnil(L);
        return;
    }
    PushOwnedCallable(L, std::make_unique<FnCallable<std::function<R(A...)>, R, A...>>("delegate", fn, false));
}

}  // namespace engine::lua
