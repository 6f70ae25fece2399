/*
 * Works out a component's UiKind flags with a row of dynamic casts and remembers the answer twice:
 * as a tag on the component and in gSlots for others of its type. UiKindOf reaches Classify only
 * when neither holds it.
 */
#include "engine/ui/ui_kind.h"

#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

unsigned ClassifyUiType(const Component& c) {
    unsigned kind = kUiOther;
    if (dynamic_cast<const Transform*>(&c)) kind |= kUiTransform;
    if (dynamic_cast<const RectTransform*>(&c)) kind |= kUiRectTransform;
    if (dynamic_cast<const RectMask2D*>(&c)) kind |= kUiRectMask;
    if (dynamic_cast<const Graphic*>(&c)) kind |= kUiGraphic;
    if (dynamic_cast<const MeshModifier*>(&c)) kind |= kUiMeshModifier;
    if (dynamic_cast<const Canvas*>(&c)) kind |= kUiCanvas;
    if (dynamic_cast<const CanvasScaler*>(&c)) kind |= kUiCanvasScaler;
    return kind;
}

}  // namespace

namespace ui_kind_detail {

unsigned Classify(const std::type_info& type, const Component& c) {
    const unsigned kind = ClassifyUiType(c);
    c.SetTypeTag(static_cast<unsigned char>(kind + 1));
    // The first free place of the type's few, else its own slot.
    Slot* slots = gSlots + SlotOf(type);
    // With all four places taken, place stays on the type's own slot, whose entry is replaced.
    // Slot 255 probes up to 258, inside the kProbes extra entries, so no wrap-around is needed.
    Slot* place = slots;
    for (std::size_t i = 0; i < kProbes; ++i) {
        if (!slots[i].type) {
            place = slots + i;
            break;
        }
    }
    *place = Slot{&type, kind};
    return kind;
}

}  // namespace ui_kind_detail

}  // namespace engine
