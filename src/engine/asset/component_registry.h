#pragma once
// The component registry: type name -> how to add the component to an object and which of its
// fields a template may set. Every area registers its own components from its own
// register_*.cpp, so adding a type never means editing a list here:
//
//   TORVANE_REGISTER_FILE();
//   static const bool kRegistered = [] {
//       engine::ComponentRegistry::Register<RabbitCharacter>("RabbitCharacter")
//           .Field("mfSpeed", &RabbitCharacter::mfSpeed)
//           .Field("body", &RabbitCharacter::body);
//       return true;
//   }();
//
// Registration happens during static initialisation; lookups afterwards only read. A second
// registration of a name for the same type adds to the same entry; for another type it is
// refused (reported on stderr, as the log may not be up yet).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    Component* AddTo(SceneObject& object) const { return add_(object); }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view name) const;

    // A data member as a field. C may be a base of the registered type.
    template <typename C, typename V>
    ComponentType& Field(std::string name, V C::*member);

private:
    std::string name_;
    std::type_index type_;
    std::function<Component*(SceneObject&)> add_;
    std::vector<FieldInfo> fields_;
};

class ComponentRegistry {
public:
    template <typename T>
    static ComponentType& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        return Add(std::move(name), typeid(T), [](SceneObject& o) -> Component* { return o.AddComponent<T>(); });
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
    info.write = [member](const Component& c, FieldWriter& w) { return Codec::Write(static_cast<const C&>(c).*member, w); };
    fields_.push_back(std::move(info));
    return *this;
}

}  // namespace engine
