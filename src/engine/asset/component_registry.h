#pragma once
// The component registry: type name -> how to add the component to an object and which of its
// fields a template or scene file may set. Component types are declared once, with
// engine::ComponentClass (engine/luabind/component_class.h), which fills this registry and the
// script binding together; look there for the example to copy.
//
// Declarations run from registration functions (engine/core/registrar.h) the first time the
// registry is asked; lookups afterwards only read. A second registration of a name for the same
// type adds to the same entry; for another type it is refused (reported on stderr, as the log
// may not be up yet).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/asset/field_codec.h"
#include "engine/core/scene_object.h"

namespace engine {

// A field value read out of a template, put into each new copy.
class FieldSlot {
public:
    virtual ~FieldSlot() = default;
    virtual void Apply(Component& target, const InstanceLinks& links) const = 0;
};

struct FieldInfo {
    std::string name;
    std::string typeName;  // for messages
    // Null after a Fail on the parser.
    std::function<std::unique_ptr<FieldSlot>(const Json&, FieldParser&)> parse;
    std::function<OrderedJson(const Component&, FieldWriter&)> write;
};

class ComponentType {
public:
    ComponentType(std::string name, std::type_index type, std::function<Component*(SceneObject&)> add)
        : name_(std::move(name)), type_(type), add_(std::move(add)) {}

    const std::string& Name() const { return name_; }
    std::type_index Type() const { return type_; }
    // Abstract bases (and types without a default constructor) are registered for their
    // fields only; a file or script cannot create them.
    bool CanCreate() const { return static_cast<bool>(add_); }
    Component* AddTo(SceneObject& object) const { return add_ ? add_(object) : nullptr; }
    // The fields declared on this type itself; FindField also searches the bases.
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;
    // The registered base whose fields this type has too, or null.
    const ComponentType* Base() const;
    ComponentType& SetBase(std::type_index base) {
        base_ = base;
        return *this;
    }

    // A data member as a field. C may be a base of the registered type.
    template <typename C, typename V>
    ComponentType& Field(std::string name, V C::*member);
    // A field set through the component's own operations: `getter(const T&)` and
    // `setter(T&, value)` (member functions of T or a base, or callables).
    template <typename T, typename G, typename S>
    ComponentType& Accessor(std::string name, G getter, S setter);

private:
    std::string name_;
    std::type_index type_;
    std::optional<std::type_index> base_;
    std::function<Component*(SceneObject&)> add_;
    std::vector<FieldInfo> fields_;
};

class ComponentRegistry {
public:
    template <typename T>
    static ComponentType& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        std::function<Component*(SceneObject&)> add;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            add = [](SceneObject& o) -> Component* { return o.AddComponent<T>(); };
        return Add(std::move(name), typeid(T), std::move(add));
    }

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* FindFor(std::type_index type);
    static std::vector<const ComponentType*> All();

private:
    static ComponentType& Add(std::string name, std::type_index type, std::function<Component*(SceneObject&)> add);
};

template <typename C, typename V>
ComponentType& ComponentType::Field(std::string name, V C::*member) {
    using Codec = FieldCodec<V>;
    struct Slot final : FieldSlot {
        V C::*member;
        typename Codec::Stored value{};
        void Apply(Component& target, const InstanceLinks& links) const override {
            static_cast<C&>(target).*member = Codec::Resolve(value, links);
        }
    };
    FieldInfo info;
    info.name = std::move(name);
    info.typeName = Codec::Name();
    info.parse = [member](const Json& j, FieldParser& p) -> std::unique_ptr<FieldSlot> {
        auto slot = std::make_unique<Slot>();
        slot->member = member;
        if (!Codec::Parse(j, p, slot->value)) return nullptr;
        return slot;
    };
    info.write = [member](const Component& c, FieldWriter& w) {
        return Codec::Write(static_cast<const C&>(c).*member, w);
    };
    fields_.push_back(std::move(info));
    return *this;
}

template <typename T, typename G, typename S>
ComponentType& ComponentType::Accessor(std::string name, G getter, S setter) {
    using V = std::decay_t<std::invoke_result_t<G, const T&>>;
    using Codec = FieldCodec<V>;
    struct Slot final : FieldSlot {
        S setter;
        typename Codec::Stored value{};
        explicit Slot(S s) : setter(std::move(s)) {}
        void Apply(Component& target, const InstanceLinks& links) const override {
            std::invoke(setter, static_cast<T&>(target), Codec::Resolve(value, links));
        }
    };
    FieldInfo info;
    info.name = std::move(name);
    info.typeName = Codec::Name();
    info.parse = [setter](const Json& j, FieldParser& p) -> std::unique_ptr<FieldSlot> {
        auto slot = std::make_unique<Slot>(setter);
        if (!Codec::Parse(j, p, slot->value)) return nullptr;
        return slot;
    };
    info.write = [getter](const Component& c, FieldWriter& w) {
        return Codec::Write(std::invoke(getter, static_cast<const T&>(c)), w);
    };
    fields_.push_back(std::move(info));
    return *this;
}

}  // namespace engine
