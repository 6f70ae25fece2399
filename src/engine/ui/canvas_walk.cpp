/*
 * Works out what the UI walk needs from an object's component list and keeps it on the object as
 * its memo. The kPass key marks a memo as this kind of record, and the stored version lets
 * UiWalkRecordOf tell when the component list has changed and the record must be filled again.
 */
#include "engine/ui/canvas_walk.h"

#include <memory>

#include "engine/ui/ui_kind.h"

namespace engine {

UiWalkRecord::UiWalkRecord() : ObjectMemo(&canvas_walk_detail::kPass) {}

namespace canvas_walk_detail {

const UiWalkRecord& Rebuild(const SceneObject& o) {
    UiWalkRecord* record = nullptr;
    if (ObjectMemo* memo = o.Memo(); memo && memo->pass == &kPass) {
        // Refilled in place, so the kept child frames the record owns survive a change of
        // components.
        record = static_cast<UiWalkRecord*>(memo);
    } else {
        auto fresh = std::make_unique<UiWalkRecord>();
        record = fresh.get();
        o.SetMemo(std::move(fresh));
    }
    record->version = o.ComponentsVersion();
    record->rect = nullptr;
    record->canvas = nullptr;
    record->scaler = nullptr;
    record->graphicCount = 0;
    record->moreGraphics.clear();
    record->masks.clear();
    // One look at each component's kind, kept beside the object's list.
    const auto& components = o.Components();
    for (std::size_t i = 0, n = components.size(); i < n; ++i) {
        const unsigned kind = UiKindAt(o, i);
        if (kind == kUiOther || kind == kUiTransform) continue;
        Component* c = components[i].get();
        if (!c->Alive()) continue;
        if ((kind & kUiRectTransform) && !record->rect) record->rect = static_cast<RectTransform*>(c);
        if ((kind & kUiCanvas) && !record->canvas) record->canvas = static_cast<Canvas*>(c);
        if ((kind & kUiCanvasScaler) && !record->scaler) record->scaler = static_cast<const CanvasScaler*>(c);
        if (kind & kUiRectMask) record->masks.push_back(c);
        if (kind & kUiGraphic) {
            auto* g = static_cast<Graphic*>(c);
            // With three inline places, a fourth graphic goes to moreGraphics and graphicCount
            // becomes 4, so readers cap the count at kInlineGraphics before indexing the array.
            if (record->graphicCount < UiWalkRecord::kInlineGraphics) record->graphics[record->graphicCount] = g;
            else record->moreGraphics.push_back(g);
            ++record->graphicCount;
        }
    }
    return *record;
}

}  // namespace canvas_walk_detail

}  // namespace engine
