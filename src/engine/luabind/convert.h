#pragma once
// Conversions between C++ values and Lua values.
//
//   bool                      boolean (nil reads as false; an argument of a bound operation
//                             must be given, see callable.h)
//   integers, enums           number, or an int64_t / uint64_t cdata (int64_cdata.h); 64-bit
//                             integers beyond 2^53 go to Lua as such cdata, so that they stay
//                             exact both ways, and may also come from a decimal string;
//                             fractions are cut toward zero; a value outside the type's range
//                             is an error
//   float, double             number (or a numeric string)
//   std::string, string_view, const char*
//                             string (a number reads as its text, nil as "")
//   std::vector<std::uint8_t> string (byte arrays travel as Lua strings)
//   std::vector<T>            array table
//   std::optional<T>          nil or T
//   LuaRef, LuaFunction, LuaTable
//                             any value / function / table, held by reference; nil is the
//                             empty one (a nil callback is no callback)
//   std::function<R(A...)>    from a Lua function (a delegate holding it by reference; nil is
//                             the empty delegate); to Lua as a function
//   exposed classes           userdata (object_box.h): T* and T& by reference, T by value as
//                             an owned copy
//
// Get throws ConvertError for a value of the wrong type; Is tells without throwing (overload
// choice).

#include <any>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/type_name.h"
#include "engine/luabind/class_info.h"
#include "engine/luabind/int64_cdata.h"
#include "engine/luabind/lua_api.h"
#include "engine/luabind/lua_error.h"
#include "engine/luabind/lua_ref.h"
#include "engine/luabind/object_box.h"

namespace engine::lua {

// The primary template converts exposed classes (boxed userdata); every other kind of value has
// a specialisation below.
template <typename T, typename Enable = void>
struct Convert {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kBoxed = true;

    static const ClassInfo* Class() {
        const ClassInfo* c = ClassSlot<T>();
        if (!c) throw std::logic_error("the class " + DemangledTypeName(typeid(T)) + " is not exposed to Lua");
        return c;
    }
    static bool Is(lua_State* L, int idx) {
        const ClassInfo* c = ClassSlot<T>();
        Box* b = ToBox(L, idx);
        return c && b && b->Cls()->DerivesFrom(c);
    }
    // null for nil and for destroyed or emptied values (they read as empty)
    static T* GetPointer(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        const ClassInfo* have = nullptr;
        Box* b = Checked(L, idx, have);
        if (b->Dead() || !b->Ptr()) return nullptr;
        return static_cast<T*>(have == Class() ? b->Ptr() : CastTo(b, Class()));
    }
    // The receiver of an operation: must be there and alive.
    static T* GetSelf(lua_State* L, int idx) {
        const ClassInfo* have = nullptr;
        Box* b = Checked(L, idx, have);
        if (b->Dead()) throw ConvertError(idx, "the " + have->name + " was destroyed");
        if (b->kind == Box::kExpired) throw ConvertError(idx, ExpiredText(have));
        if (b->kind == Box::kEmpty) throw ConvertError(idx, "the " + have->name + " is empty");
        return static_cast<T*>(have == Class() ? b->Ptr() : CastTo(b, Class()));
    }
    // The Box at idx, which must hold a T (live or not); `have` is its class.
    static Box* Checked(lua_State* L, int idx, const ClassInfo*& have) {
        Box* b = ToBox(L, idx);
        const ClassInfo* c = Class();
        if (!b) ThrowTypeError(L, idx, c->name.c_str());
        have = b->Cls();
        if (have != c && !have->DerivesFrom(c)) throw ConvertError(idx, c->name + " expected, got " + have->name);
        return b;
    }
    static T& GetRef(lua_State* L, int idx) {
        T* p = GetPointer(L, idx);
        if (!p) {
            if (lua_isnoneornil(L, idx)) ThrowTypeError(L, idx, Class()->name.c_str());
            if (const Box* b = ToBox(L, idx); b && b->kind == Box::kExpired)
                throw ConvertError(idx, ExpiredText(b->Cls()));
            throw ConvertError(idx, "the " + Class()->name + " was destroyed");
        }
        return *p;
    }
    static std::string ExpiredText(const ClassInfo* have) {
        return "the " + have->name +
               " was lent to a script for one call only, and that call has returned: copy out what is needed during "
               "the call";
    }
    template <typename V>
    static void Push(lua_State* L, V&& value) {
        static_assert(!std::is_base_of_v<Object, T>, "engine objects go to Lua by pointer");
        PushOwned<T>(L, Class(), [&](void* storage) { return new (storage) T(std::forward<V>(value)); });
    }
};

template <typename T>
concept BoxedClass = std::is_class_v<T> && requires {
    Convert<T>::kBoxed;
};

// Pointers to exposed classes: by reference.
template <typename T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T>>> {
    static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || Convert<T>::Is(L, idx); }
    static T* Get(lua_State* L, int idx) { return Convert<T>::GetPointer(L, idx); }
    static void Push(lua_State* L, T* p) {
        if constexpr (std::is_base_of_v<Object, T>) {
            PushObject(L, p, ClassSlot<T>());
        } else {
            if (!p) {
                lua_pushnil(L);
                return;
            }
            PushBorrowed(L, p, Convert<T>::Class());
        }
    }
};

template <>
struct Convert<bool> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
        if (t == LUA_TNIL || t == LUA_TNONE) return false;
        ThrowTypeError(L, idx, "boolean");
    }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

namespace detail {
// An int64_t / uint64_t cdata at idx as a T, range checked; false when idx holds no such cdata.
template <typename T>
bool GetCdataInteger(lua_State* L, int idx, T& out) {
    Int64Cdata c;
    if (!ReadInt64Cdata(L, idx, c)) return false;
    using Limits = std::numeric_limits<T>;
    bool fits;
    if (c.isUnsigned) {
        fits = c.bits <= static_cast<std::uint64_t>(Limits::max());
    } else {
        const auto v = static_cast<std::int64_t>(c.bits);
        if constexpr (std::is_signed_v<T>) {
            fits = v >= static_cast<std::int64_t>(Limits::min()) && v <= static_cast<std::int64_t>(Limits::max());
        } else {
            fits = v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(Limits::max());
        }
    }
    if (!fits) throw ConvertError(idx, "number out of range for " + TypeName<T>());
    out = static_cast<T>(c.bits);
    return true;
}

inline bool IsInteger(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) return true;
    Int64Cdata c;
    return IsCdata(L, idx) && ReadInt64Cdata(L, idx, c);
}

// The number at idx, for integer targets: a decimal string or an int64 cdata is read exactly.
template <typename T>
T GetInteger(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        T v{};
        auto [end, ec] = std::from_chars(s, s + len, v);
        if (ec == std::errc() && end == s + len) return v;
        if (ec == std::errc::result_out_of_range) throw ConvertError(idx, "number out of range for " + TypeName<T>());
        if (!lua_isnumber(L, idx)) ThrowTypeError(L, idx, "number");
    } else if (t != LUA_TNUMBER) {
        T v{};
        if (t == kLuaTypeCdata && GetCdataInteger(L, idx, v)) return v;
        ThrowTypeError(L, idx, "number");
    }
    const lua_Number n = lua_tonumber(L, idx);
    // The bounds as doubles: min is exact (a power of two); max + 1 is too.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    const double cut = std::trunc(n);
    if (!(cut >= lo && cut < hiExclusive)) throw ConvertError(idx, "number out of range for " + TypeName<T>());
    return static_cast<T>(cut);
}

// Every integer a double holds exactly (|v| <= 2^53) goes as a number, the rest as cdata.
template <typename T>
void PushInteger(lua_State* L, T v) {
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if constexpr (sizeof(T) < 8) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    } else if constexpr (std::is_signed_v<T>) {
        if (v >= -kExact && v <= kExact) {
            lua_pushnumber(L, static_cast<lua_Number>(v));
        } else {
            PushInt64Cdata(L, {static_cast<std::uint64_t>(v), false});
        }
    } else {
        if (v <= static_cast<std::uint64_t>(kExact)) {
            lua_pushnumber(L, static_cast<lua_Number>(v));
        } else {
            PushInt64Cdata(L, {static_cast<std::uint64_t>(v), true});
        }
    }
}
}  // namespace detail

template <typename T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Is(lua_State* L, int idx) { return detail::IsInteger(L, idx); }
    static T Get(lua_State* L, int idx) {
        if constexpr (sizeof(T) < 8) {
            // A double holds every such integer exactly, so a numeric string may go the same way.
            if (T v{}; IsCdata(L, idx) && detail::GetCdataInteger(L, idx, v)) return v;
            const lua_Number n = lua_tonumber(L, idx);
            if (n == 0 && !lua_isnumber(L, idx)) ThrowTypeError(L, idx, "number");
            constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
            constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
            if (!(n > lo - 1 && n < hi + 1)) throw ConvertError(idx, "number out of range for " + TypeName<T>());
            return static_cast<T>(n);
        } else {
            return detail::GetInteger<T>(L, idx);
        }
    }
    static void Push(lua_State* L, T v) { detail::PushInteger(L, v); }
};

template <typename T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T Get(lua_State* L, int idx) {
        const lua_Number n = lua_tonumber(L, idx);
        if (n == 0 && !lua_isnumber(L, idx)) ThrowTypeError(L, idx, "number");
        return static_cast<T>(n);
    }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <typename T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool Is(lua_State* L, int idx) { return detail::IsInteger(L, idx); }
    static T Get(lua_State* L, int idx) { return static_cast<T>(detail::GetInteger<U>(L, idx)); }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
};

namespace detail {
inline std::string_view GetText(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowTypeError(L, idx, "string");
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
}
inline bool IsText(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}
}  // namespace detail

template <>
struct Convert<std::string> {
    static bool Is(lua_State* L, int idx) { return detail::IsText(L, idx); }
    static std::string Get(lua_State* L, int idx) { return std::string(detail::GetText(L, idx)); }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Valid while the Lua string stays on the stack (arguments of a bound call).
template <>
struct Convert<std::string_view> {
    static bool Is(lua_State* L, int idx) { return detail::IsText(L, idx); }
    static std::string_view Get(lua_State* L, int idx) { return detail::GetText(L, idx); }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Convert<const char*> {
    static bool Is(lua_State* L, int idx) { return detail::IsText(L, idx); }
    static const char* Get(lua_State* L, int idx) {
        const std::string_view v = detail::GetText(L, idx);
        return v.data() ? v.data() : "";
    }
    static void Push(lua_State* L, const char* v) {
        if (v) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
    }
};

template <typename T>
struct Convert<std::vector<T>> {
    static bool Is(lua_State* L, int idx) {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            return lua_type(L, idx) == LUA_TSTRING;
        } else {
            return lua_type(L, idx) == LUA_TTABLE;
        }
    }
    static std::vector<T> Get(lua_State* L, int idx);
    static void Push(lua_State* L, const std::vector<T>& v);
};

template <typename T>
struct Convert<std::optional<T>> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Convert<T>::Is(L, idx); }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::Get(L, idx);
    }
    static void Push(lua_State* L, const std::optional<T>& v);
};

template <>
struct Convert<LuaRef> {
    static bool Is(lua_State*, int) { return true; }
    static LuaRef Get(lua_State* L, int idx) { return LuaRef(L, idx); }
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
};

template <>
struct Convert<LuaFunction> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static LuaFunction Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) ThrowTypeError(L, idx, "function");
        return LuaFunction(L, idx);
    }
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
};

template <>
struct Convert<LuaTable> {
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
    static LuaTable Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
        return LuaTable(L, idx);
    }
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
};

template <typename R, typename... A>
struct Convert<std::function<R(A...)>> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static std::function<R(A...)> Get(lua_State* L, int idx);
    static void Push(lua_State* L, const std::function<R(A...)>& fn);
};

// Untyped payloads (event data): nil, booleans, numbers (as double), strings, engine objects;
// any other Lua value travels as a LuaRef. A C++ payload of a type not listed reaches Lua as nil.
template <>
struct Convert<std::any> {
    static bool Is(lua_State*, int) { return true; }
    static std::any Get(lua_State* L, int idx);
    static void Push(lua_State* L, const std::any& v);
};

// Engine references: the target, or nil once it is destroyed.
template <typename T>
struct Convert<Ref<T>> {
    static bool Is(lua_State* L, int idx) { return Convert<T*>::Is(L, idx); }
    static Ref<T> Get(lua_State* L, int idx) { return Ref<T>(Convert<T*>::Get(L, idx)); }
    static void Push(lua_State* L, const Ref<T>& v) { Convert<T*>::Push(L, v.Get()); }
};

// An engine object argument that must not be a destroyed one: nil still means none, but a
// destroyed object is an error rather than a silent none (re-parenting under a destroyed object
// would otherwise move the object to the scene root).
template <typename T>
struct Alive {
    T* ptr = nullptr;
};

template <typename T>
struct Convert<Alive<T>> {
    static bool Is(lua_State* L, int idx) { return Convert<T*>::Is(L, idx); }
    static Alive<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        const ClassInfo* have = nullptr;
        const Box* b = Convert<T>::Checked(L, idx, have);
        if (b->Dead()) throw ConvertError(idx, "the " + have->name + " was destroyed");
        return {Convert<T>::GetPointer(L, idx)};
    }
    static void Push(lua_State* L, const Alive<T>& v) { Convert<T*>::Push(L, v.ptr); }
};

// Pushes any convertible value.
template <typename T>
void Push(lua_State* L, T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_array_v<D>) {
        Convert<const char*>::Push(L, value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        lua_pushnil(L);
    } else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<P, char>) {
            Convert<const char*>::Push(L, value);
        } else {
            Convert<P*>::Push(L, const_cast<P*>(value));
        }
    } else if constexpr (std::is_base_of_v<Object, D>) {
        Convert<D*>::Push(L, const_cast<D*>(&value));
    } else {
        Convert<D>::Push(L, std::forward<T>(value));
    }
}

// Reads any convertible value (pointers to exposed classes, or values).
template <typename T>
T Get(lua_State* L, int idx) {
    using D = std::remove_cvref_t<T>;
    if constexpr (BoxedClass<D>) {
        return Convert<D>::GetRef(L, idx);
    } else {
        return Convert<D>::Get(L, idx);
    }
}

template <typename T>
std::vector<T> Convert<std::vector<T>>::Get(lua_State* L, int idx) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        const std::string_view s = detail::GetText(L, idx);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    } else {
        std::vector<T> out;
        if (lua_isnoneornil(L, idx)) return out;
        if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
        const int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(n);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            try {
                out.push_back(lua::Get<T>(L, lua_gettop(L)));
            } catch (const ConvertError& e) {
                lua_pop(L, 1);
                throw ConvertError(idx, "element " + std::to_string(i) + ": " + e.what());
            }
            lua_pop(L, 1);
        }
        return out;
    }
}

template <typename T>
void Convert<std::vector<T>>::Push(lua_State* L, const std::vector<T>& v) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    } else {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            lua::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }
}

template <typename T>
void Convert<std::optional<T>>::Push(lua_State* L, const std::optional<T>& v) {
    if (v) {
        lua::Push(L, *v);
    } else {
        lua_pushnil(L);
    }
}

}  // namespace engine::lua

#include "engine/luabind/callable.h"
#include "engine/luabind/lua_calls.h"
