#pragma once
// Exposing a C++ class to Lua, from a registration function (class_registry.h):
//
//   Class<SceneObject>("SceneObject")
//       .Base<Object>()
//       .Function("Find", &SceneObject::Find)                 // SceneObject.Find("name")
//       .Method("SetActive", &SceneObject::SetActive)         // go:SetActive(true)
//       .Property("name", &SceneObject::Name, &SceneObject::SetName)   // go.name = "x"
//       .Field("mfSpeed", &Runner::mfSpeed);                  // plain data member
//   Enum<LAUNCH_STYLE>("LAUNCH_STYLE").Value("NONE", LAUNCH_STYLE::NONE);
//
// A dotted name puts the class in nested tables (Class<LogDebug>("LogSystem.LogDebug")).
// Operations may be free functions, lambdas or member functions; a lambda or free function
// given to Method takes the receiver first (T* or T&). Giving the same name twice makes
// overloads, chosen by argument count and types. Class<T>() without a name adds members to a
// class exposed elsewhere.

#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/luabind/callable.h"
#include "engine/luabind/class_registry.h"
#include "engine/luabind/event_handle.h"

namespace engine::lua {

template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(std::string_view name) : info_(ClassRegistry::Global().Declare(typeid(T), name)) {
        ClassSlot<T>() = &info_;
        info_.typeInfo = &typeid(T);
        if constexpr (std::is_class_v<T>) info_.hasInstances = true;
        if constexpr (std::is_destructible_v<T> && !std::is_base_of_v<Object, T>) {
            info_.destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        }
        if constexpr (std::is_base_of_v<Object, T>) {
            info_.isObject = true;
            info_.fromObject = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
        }
        if constexpr (std::is_base_of_v<Component, T>) {
            info_.findComponent = [](const SceneObject* o) -> Component* { return o->GetComponent<T>(); };
            info_.findComponents = [](const SceneObject* o) {
                std::vector<Component*> out;
                for (T* c : o->GetComponents<T>()) out.push_back(c);
                return out;
            };
        }
    }

    // Not placed in the global table (types that only reach scripts as values).
    ClassBuilder& Hidden() {
        info_.hidden = true;
        return *this;
    }

    template <typename B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B must be a base of T");
        info_.baseType = typeid(B);
        info_.upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // Static operation: Name.f(...)
    template <typename F>
    ClassBuilder& Function(const std::string& name, F f) {
        info_.functions[name].push_back(Keep(MakeCallable(name, std::move(f), false)));
        return *this;
    }
    ClassBuilder& RawFunction(const std::string& name, lua_CFunction fn) {
        info_.functions[name].push_back(Keep(std::make_unique<RawCallable>(name, fn)));
        return *this;
    }

    // Instance operation: obj:f(...)
    template <typename F>
    ClassBuilder& Method(const std::string& name, F f) {
        info_.methods[name].push_back(Keep(MakeMethod(name, std::move(f))));
        return *this;
    }
    ClassBuilder& RawMethod(const std::string& name, lua_CFunction fn) {
        info_.methods[name].push_back(Keep(std::make_unique<RawCallable>(name, fn)));
        return *this;
    }

    // Read-only (getter) or read-write (getter, setter) instance property.
    template <typename G>
    ClassBuilder& Property(const std::string& name, G getter) {
        info_.getters[name] = Keep(MakeMethod(name, std::move(getter)));
        return *this;
    }
    template <typename G, typename S>
    ClassBuilder& Property(const std::string& name, G getter, S setter) {
        Property(name, std::move(getter));
        info_.setters[name] = Keep(MakeMethod(name, std::move(setter)));
        return *this;
    }

    // A data member, read and written directly (read-only when const).
    template <typename M, typename C>
    ClassBuilder& Field(const std::string& name, M C::*member) {
        info_.getters[name] = Keep(MakeCallable(
            name, [member](T* self) -> const M& { return self->*member; }, true));
        if constexpr (!std::is_const_v<M> && std::is_copy_assignable_v<M>) {
            info_.setters[name] = Keep(MakeCallable(
                name, [member](T* self, const M& value) { self->*member = value; }, true));
        }
        return *this;
    }

    template <typename G>
    ClassBuilder& StaticProperty(const std::string& name, G getter) {
        info_.staticGetters[name] = Keep(MakeCallable(name, std::move(getter), false));
        return *this;
    }
    template <typename G, typename S>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        info_.staticSetters[name] = Keep(MakeCallable(name, std::move(setter), false));
        return *this;
    }
    // A process-wide variable, read and written directly.
    template <typename V>
    ClassBuilder& StaticField(const std::string& name, V* variable) {
        info_.staticGetters[name] = Keep(MakeCallable(
            name, [variable]() -> const V& { return *variable; }, false));
        if constexpr (!std::is_const_v<V> && std::is_copy_assignable_v<V>) {
            info_.staticSetters[name] = Keep(MakeCallable(
                name, [variable](const V& v) { *variable = v; }, false));
        }
        return *this;
    }

    // Name.New(args...) makes an owned copy (value types such as vectors).
    template <typename... A>
    ClassBuilder& Constructor(const std::string& name = "New") {
        return Function(name, [](A... a) { return T(std::forward<A>(a)...); });
    }

    // Metamethods ("__add", "__eq", "__tostring", ...), called with the operands.
    template <typename F>
    ClassBuilder& Meta(const std::string& name, F f) {
        info_.metas[name].push_back(Keep(MakeCallable(name, std::move(f), false)));
        return *this;
    }

    ClassBuilder& Constant(const std::string& name, double value) {
        info_.numbers.emplace_back(name, value);
        return *this;
    }
    ClassBuilder& Constant(const std::string& name, std::string value) {
        info_.texts.emplace_back(name, std::move(value));
        return *this;
    }

    // A process-wide notification (engine::Event or engine::ConcurrentEvent):
    // Name.ev:Add(fn) / :Remove(fn) / :Raise(args...). Assigning to it is an error: it would
    // hide the notification from every script after it while C++ goes on raising the real one.
    template <typename E>
    ClassBuilder& StaticEvent(const std::string& name, E* event) {
        std::string full = info_.name + "." + name;
        info_.staticGetters[name] = Keep(MakeCallable(
            name, [event, full]() { return MakeEventHandle(event, nullptr, full); }, false));
        info_.staticSetters[name] = Keep(std::make_unique<RawCallable>(name, &RefuseEventWrite));
        return *this;
    }
    // A notification member of an engine object: obj.ev:Add(fn); forgotten with the object.
    template <typename C, typename E>
    ClassBuilder& Event(const std::string& name, E C::*member) {
        static_assert(std::is_base_of_v<Object, T>, "instance notifications need an engine object as owner");
        info_.getters[name] = Keep(MakeCallable(
            name, [member, name](T* self) { return MakeEventHandle(&(self->*member), self->LifeToken(), name); },
            true));
        return *this;
    }

    // The same, for a notification reached through an accessor (Event<>& OnClick()).
    template <typename C, typename E>
    ClassBuilder& Event(const std::string& name, E& (C::*accessor)()) {
        static_assert(std::is_base_of_v<Object, T>, "instance notifications need an engine object as owner");
        info_.getters[name] = Keep(MakeCallable(
            name, [accessor, name](T* self) { return MakeEventHandle(&(self->*accessor)(), self->LifeToken(), name); },
            true));
        return *this;
    }

private:
    static int RefuseEventWrite(lua_State*) {
        throw std::logic_error("is a notification: use Add, Remove or Raise; it cannot be assigned");
    }

    Callable* Keep(std::unique_ptr<Callable> c) {
        c->SetOwner(&info_);
        return ClassRegistry::Global().Keep(std::move(c));
    }

    template <typename F>
    static std::unique_ptr<Callable> MakeMethod(const std::string& name, F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            return MakeCallable(name, AdaptMember<T>(f), true);
        } else {
            return MakeCallable(name, std::move(f), true);
        }
    }

    ClassInfo& info_;
};

template <typename T>
ClassBuilder<T> Class(std::string_view name = {}) {
    return ClassBuilder<T>(name);
}

// An enumeration as a table of numbers: LAUNCH_STYLE.NONE.
template <typename E>
class EnumBuilder {
public:
    explicit EnumBuilder(std::string_view name) : info_(ClassRegistry::Global().Declare(typeid(E), name)) {
        ClassSlot<E>() = &info_;
        info_.typeInfo = &typeid(E);
    }
    EnumBuilder& Value(const std::string& name, E value) {
        info_.numbers.emplace_back(name, static_cast<double>(static_cast<std::underlying_type_t<E>>(value)));
        return *this;
    }

private:
    ClassInfo& info_;
};

template <typename E>
EnumBuilder<E> Enum(std::string_view name) {
    static_assert(std::is_enum_v<E>);
    return EnumBuilder<E>(name);
}

}  // namespace engine::lua
