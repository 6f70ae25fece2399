/*
 * Works out where a UI object lies in canvas space. Frame climbs to the nearest ancestor with a
 * RectTransform, recursing until a root canvas or the screen ends the chain, and Place applies one
 * level on the way back down. No placement is stored here, so each Frame call climbs again.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"

namespace engine {

Rect UiFrame::CanvasRect() const {
    const Vector2 a = ToCanvas({rect.x, rect.y});
    const Vector2 b = ToCanvas({rect.XMax(), rect.YMax()});
    // A negative scale or size swaps the corners; min and max keep the width and height from going
    // negative.
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

UiFrame RectTransform::Place(const UiFrame& parent) const {
    const Transform* t = Owner() ? Owner()->GetTransform() : nullptr;
    return Place(parent, t ? t->LocalScale() : Vector3{1, 1, 1});
}

UiFrame RectTransform::Frame() const {
    const SceneObject* self = Owner();
    if (!self) return {};
    // The components are looked up through the UI walk's records, which the frame keeps.
    if (const Canvas* canvas = UiWalkRecordOf(*self).canvas; canvas && canvas->IsRootCanvas())
        return canvas->RootFrame();
    // Plain objects between UI objects (grouping nodes) take no part in the layout.
    for (const SceneObject* up = self->Parent(); up; up = up->Parent()) {
        if (const RectTransform* parentRect = UiWalkRecordOf(*up).rect) return Place(parentRect->Frame());
    }
    // Outside any canvas: the screen-sized canvas of scale factor 1.
    const Vector2 screen = Canvas::ScreenSize();
    return Place(UiFrame{{0, 0}, {1, 1}, {0, 0, screen.x, screen.y}});
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void RectTransform::SetSize(Vector2 size) {
    const Rect parentRect = [&] {
        for (const SceneObject* up = Owner() ? Owner()->Parent() : nullptr; up; up = up->Parent()) {
            if (const auto* rt = up->GetComponent<RectTransform>()) return rt->GetRect();
        }
        const Vector2 screen = Canvas::ScreenSize();
        return Rect{0, 0, screen.x, screen.y};
    }();
    // Inverts the size sum in Place: with anchors 0 to 1 across a parent 300 wide, a width of 200
    // stores -100. Spread anchors still follow the parent, so the size holds only until the parent
    // or the anchors change.
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parentRect.width,
                 size.y - (anchorMax.y - anchorMin.y) * parentRect.height};
}

}  // namespace engine
