/*
 * Turns a property name from a clip into a function that writes one float to a live object, and
 * finds a sprite setter the same way. Names are resolved once, when the setter is made; the
 * setters made here then hold a Ref to their target and do nothing once it gives null. Two
 * process-wide lists take in the binders that other code registers, and FindFloat and FindSprite
 * consult them at lookup time.
 */
#include "engine/anim/anim_targets.h"

#include <map>
#include <typeinfo>
#include <vector>

#include "engine/asset/component_registry.h"
#include "engine/asset/sprite.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

// Built on first use, so a registration that runs during static initialisation finds the map
// ready. The transparent comparator lets FindFloat search with a string_view without making a
// string.
std::map<std::string, AnimTargets::FloatBinder, std::less<>>& FloatBinders() {
    static std::map<std::string, AnimTargets::FloatBinder, std::less<>> binders;
    return binders;
}

std::vector<AnimTargets::SpriteBinder>& SpriteBinders() {
    static std::vector<AnimTargets::SpriteBinder> binders;
    return binders;
}

// Field values for a registered component field go through the field's own reader, as a
// template would set them; nothing here refers to other objects.
struct NoTree final : FieldParser {
    bool failed = false;
    void Fail(std::string) override { failed = true; }
    // Lookups of objects, components and assets find nothing, so a value can't bring in a link to
    // something else.
    int FindObject(std::string_view) override { return -1; }
    bool FindComponent(int, std::string_view, int, ComponentLink&) override { return false; }
    int AddAssetRef(std::string, AssetKind) override { return -1; }
};

FloatSetter TransformSetter(Transform* t, std::string_view prop) {
    // Exactly one character must follow the last dot: "localScale.x" passes, "localScale.xy" and
    // "localScale" do not.
    const auto dot = prop.rfind('.');
    if (dot == std::string_view::npos || dot + 2 != prop.size()) return {};
    const char axis = prop.back();
    const int i = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
    if (i < 0) return {};
    const std::string_view what = prop.substr(0, dot);
    Ref<Transform> ref(t);
    // Changes one axis of the current vector and hands the whole vector back, so curves on x and y
    // of one property don't overwrite each other.
    auto put = [i](Vector3 v, float x) {
        (i == 0 ? v.x : i == 1 ? v.y : v.z) = x;
        return v;
    };
    if (what == "localPosition")
        return [ref, put](float x) {
            if (Transform* tr = ref.Get()) tr->SetLocalPosition(put(tr->LocalPosition(), x));
        };
    if (what == "localEulerAngles")
        return [ref, put](float x) {
            if (Transform* tr = ref.Get()) tr->SetLocalEulerAngles(put(tr->LocalEulerAngles(), x));
        };
    if (what == "localScale")
        return [ref, put](float x) {
            if (Transform* tr = ref.Get()) tr->SetLocalScale(put(tr->LocalScale(), x));
        };
    return {};
}

FloatSetter RegisteredFieldSetter(SceneObject& object, std::string_view prop) {
    // Splits at the first dot, so "A.b.c" looks for the field "b.c" on the type "A".
    const auto dot = prop.find('.');
    if (dot == std::string_view::npos) return {};
    const ComponentType* type = ComponentRegistry::Find(prop.substr(0, dot));
    if (!type) return {};
    const FieldInfo* field = type->FindField(prop.substr(dot + 1));
    if (!field || !field->parse) return {};
    const std::string kind = field->typeName;
    if (kind != "number" && kind != "integer" && kind != "bool" && kind != "enum") return {};
    Component* target = nullptr;
    for (const auto& c : object.Components()) {
        Component& component = *c;
        // The dynamic type must match exactly; a component of a derived type is passed over. The
        // first living match is taken.
        if (component.Alive() && std::type_index(typeid(component)) == type->Type()) {
            target = &component;
            break;
        }
    }
    if (!target) return {};
    Ref<Component> ref(target);
    return [ref, field, kind](float x) {
        Component* c = ref.Get();
        if (!c) return;
        // 0.5 gives false for a bool; whole numbers and enums round halves away from zero, so 2.5
        // becomes 3 and -2.5 becomes -3.
        Json value = kind == "number" ? Json(x)
                     : kind == "bool" ? Json(x > 0.5f)
                                      : Json(static_cast<long long>(std::lround(x)));
        NoTree parser;
        auto slot = field->parse(value, parser);
        if (slot && !parser.failed) slot->Apply(*c, InstanceLinks{});
    };
}

}  // namespace

// Tries the transform, then the registered binders, then component fields. An empty setter means
// "not mine", so a name that starts with "local" but isn't a transform value still reaches the
// later steps.
FloatSetter AnimTargets::FindFloat(SceneObject& object, std::string_view property) {
    if (property.starts_with("local")) {
        if (FloatSetter s = TransformSetter(object.GetTransform(), property)) return s;
    }
    auto& binders = FloatBinders();
    if (auto it = binders.find(property); it != binders.end())
        if (FloatSetter s = it->second(object)) return s;
    return RegisteredFieldSetter(object, property);
}

SpriteSetter AnimTargets::FindSprite(SceneObject& object) {
    for (const SpriteBinder& b : SpriteBinders())
        if (SpriteSetter s = b(object)) return s;
    return {};
}

// A second binder under the same name replaces the first.
void AnimTargets::AddFloat(std::string property, FloatBinder binder) {
    FloatBinders()[std::move(property)] = std::move(binder);
}

void AnimTargets::AddSpriteBinder(SpriteBinder binder) { SpriteBinders().push_back(std::move(binder)); }

}  // namespace engine
