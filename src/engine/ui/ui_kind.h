#pragma once
// What the UI's passes need to know of a component's type, worked out once per type: the
// canvas walk and the mesh pass look at every component of every UI object every frame, and
// type comparisons and failed casts are what they would spend on.

#include <cstdint>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

namespace engine {

enum UiKind : unsigned {
    kUiOther = 0,
    kUiTransform = 1u << 0,      // a Transform (the walk passes over it)
    kUiRectTransform = 1u << 1,  // a RectTransform: static_cast to it is safe
    kUiRectMask = 1u << 2,       // a RectMask2D
    kUiGraphic = 1u << 3,        // a Graphic: static_cast to it is safe
    kUiMeshModifier = 1u << 4,   // a MeshModifier: static_cast to it is safe
    kUiCanvas = 1u << 5,         // a Canvas: static_cast to it is safe
    kUiCanvasScaler = 1u << 6,   // a CanvasScaler: static_cast to it is safe
};
// Every set of kinds, plus one, fits the component's type tag.
static_assert((kUiCanvasScaler << 1) <= 255);

namespace ui_kind_detail {
// A small table keyed by the address of the type's information: the same address is the same
// type, and a type met under a second address, or pushed out of its place, is merely
// classified again. The address is hashed (type informations lie close together, at strides
// that would fall into the same slots) and a type looks at a few slots from its own, so that
// the handful of types a screen uses each keep a place.
struct Slot {
    const std::type_info* type = nullptr;
    unsigned kind = 0;
};
inline constexpr std::size_t kSlots = 256;
inline constexpr std::size_t kProbes = 4;
inline Slot gSlots[kSlots + kProbes];
inline std::size_t SlotOf(const std::type_info& type) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(&type) * 0x9E3779B97F4A7C15ull) >> 56);
}
unsigned Classify(const std::type_info& type, const Component& c);
}  // namespace ui_kind_detail

// The kinds of `c`'s dynamic type (flags of UiKind). Main thread only, like the UI.
inline unsigned UiKindOf(const Component& c) {
    // Kept on the component as kind + 1 once known.
    if (const unsigned tag = c.TypeTag()) return tag - 1;
    const std::type_info& type = typeid(c);
    const ui_kind_detail::Slot* slot = ui_kind_detail::gSlots + ui_kind_detail::SlotOf(type);
    for (std::size_t i = 0; i < ui_kind_detail::kProbes; ++i) {
        if (slot[i].type == &type) {
            c.SetTypeTag(static_cast<unsigned char>(slot[i].kind + 1));
            return slot[i].kind;
        }
    }
    return ui_kind_detail::Classify(type, c);
}

// The same for component i of `o`, read from the object's tags once known.
inline unsigned UiKindAt(const SceneObject& o, std::size_t i) {
    if (const unsigned tag = o.ComponentTypeTag(i)) return tag - 1;
    const unsigned kind = UiKindOf(*o.Components()[i]);
    o.SetComponentTypeTag(i, static_cast<unsigned char>(kind + 1));
    return kind;
}

}  // namespace engine
