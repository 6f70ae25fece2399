#pragma once
// Places a UI object at `r` of its parent, counted from the parent's bottom-left corner: anchors
// and pivot at (0, 0), the rectangle's position and size (a RectTransform is added if missing).

#include "engine/core/rect.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace testsupport {

inline engine::SceneObject* PlaceUi(engine::SceneObject* o, engine::Rect r) {
    auto* rt = o->GetComponent<engine::RectTransform>();
    if (!rt) rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return o;
}

}  // namespace testsupport
