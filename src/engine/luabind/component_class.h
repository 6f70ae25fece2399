#pragma once
// One declaration per component type. It gives, from the same lines:
//   - the factory: prefabs, scene files and scripts (go:AddComponent(Door)) create it;
//   - the fields a prefab or scene file may set, read with their codecs (field_codec.h);
//   - the members scripts see, and go:GetComponent / GetComponents by class or class name.
// Write it in your folder's own register_*.cpp; nothing central lists the types.
//
//   // src/runner/register_runner.cpp
//   #include "engine/core/register_file.h"
//   #include "engine/luabind/component_class.h"
//   #include "runner/door.h"
//
//   TORVANE_REGISTER_FILE();
//
//   namespace {
//   const engine::Registrar kRegistration([] {
//       engine::ComponentClass<Door>("Door")
//           .Base<engine::Component>()                         // base members and fields
//           .Field("mfSpeed", &Door::mfSpeed)                  // file field and script field
//           .Field("color", &Door::GetColor, &Door::SetColor)  // the same through operations
//           .ContentField("hinge", &Door::hinge)               // files only (say, a reference)
//           .Property("isOpen", &Door::IsOpen)                 // scripts only, read-only
//           .Method("Open", &Door::Open)                       // scripts only: door:Open()
//           .Event("onOpened", &Door::onOpened);               // scripts only: notification
//   });
//   }  // namespace
//
// In a prefab:  {"type": "Door", "fields": {"mfSpeed": 2.5, "color": [1, 0, 0]}}
// In a script:  local door = go:AddComponent(Door); door.mfSpeed = 2.5
//
// Everything a script can add by name, a file can hold, and the other way round. A type that
// is abstract or has no default constructor is declared the same way; it gives its fields and
// members to the types built on it but cannot be created itself. The builder offers the rest of
// lua::ClassBuilder (Function, StaticProperty, Constant, RawMethod, ...) unchanged; classes
// that are not components keep using lua::Class directly.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/asset/component_registry.h"
#include "engine/core/registrar.h"
#include "engine/luabind/class_builder.h"

namespace engine {

template <typename T>
class ComponentClassBuilder {
    static_assert(std::is_base_of_v<Component, T>, "ComponentClass<T>: T must be a component");

public:
    explicit ComponentClassBuilder(std::string_view name)
        : type_(ComponentRegistry::Register<T>(std::string(name))), lua_(name) {}

    // The base's fields (files) and members (scripts) come with this type.
    template <typename B>
    ComponentClassBuilder& Base() {
        type_.SetBase(typeid(B));
        lua_.template Base<B>();
        return *this;
    }

    // A data member that files set and scripts read and write (a const one scripts only read,
    // and files cannot set).
    template <typename M, typename C>
    ComponentClassBuilder& Field(const std::string& name, M C::*member) {
        if constexpr (!std::is_const_v<M>) type_.Field(name, member);
        lua_.Field(name, member);
        return *this;
    }
    // The same through the component's operations (getter, setter).
    template <typename G, typename S>
    ComponentClassBuilder& Field(const std::string& name, G getter, S setter) {
        type_.template Accessor<T>(name, getter, setter);
        lua_.Property(name, getter, setter);
        return *this;
    }

    // A field only files set (values scripts have no use for, or no script form).
    template <typename M, typename C>
    ComponentClassBuilder& ContentField(const std::string& name, M C::*member) {
        type_.Field(name, member);
        return *this;
    }
    template <typename G, typename S>
    ComponentClassBuilder& ContentField(const std::string& name, G getter, S setter) {
        type_.template Accessor<T>(name, getter, setter);
        return *this;
    }

    // Script-only members, as lua::ClassBuilder has them.
    template <typename... A>
    ComponentClassBuilder& Property(const std::string& name, A... a) {
        lua_.Property(name, std::move(a)...);
        return *this;
    }
    template <typename F>
    ComponentClassBuilder& Method(const std::string& name, F f) {
        lua_.Method(name, std::move(f));
        return *this;
    }
    ComponentClassBuilder& RawMethod(const std::string& name, lua_CFunction fn) {
        lua_.RawMethod(name, fn);
        return *this;
    }
    template <typename F>
    ComponentClassBuilder& Function(const std::string& name, F f) {
        lua_.Function(name, std::move(f));
        return *this;
    }
    ComponentClassBuilder& RawFunction(const std::string& name, lua_CFunction fn) {
        lua_.RawFunction(name, fn);
        return *this;
    }
    template <typename E>
    ComponentClassBuilder& Event(const std::string& name, E e) {
        lua_.Event(name, e);
        return *this;
    }
    template <typename... A>
    ComponentClassBuilder& StaticProperty(const std::string& name, A... a) {
        lua_.StaticProperty(name, std::move(a)...);
        return *this;
    }
    template <typename V>
    ComponentClassBuilder& StaticField(const std::string& name, V* variable) {
        lua_.StaticField(name, variable);
        return *this;
    }
    template <typename E>
    ComponentClassBuilder& StaticEvent(const std::string& name, E* event) {
        lua_.StaticEvent(name, event);
        return *this;
    }
    template <typename V>
    ComponentClassBuilder& Constant(const std::string& name, V value) {
        lua_.Constant(name, std::move(value));
        return *this;
    }
    template <typename F>
    ComponentClassBuilder& Meta(const std::string& name, F f) {
        lua_.Meta(name, std::move(f));
        return *this;
    }

private:
    ComponentType& type_;
    lua::ClassBuilder<T> lua_;
};

// Declares the component type T under `name` (a dotted name puts the script class in nested
// tables, "LogSystem.LoggerManager"; files use the same name). Call it from a registration
// function.
template <typename T>
ComponentClassBuilder<T> ComponentClass(std::string_view name) {
    return ComponentClassBuilder<T>(name);
}

}  // namespace engine
