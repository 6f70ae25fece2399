/*
 * Passes a drag to the parents' handlers when it runs mainly along an axis this scroll view has
 * switched off, and otherwise scrolls itself. OnBeginDrag makes the choice once per gesture;
 * OnDrag and OnEndDrag follow it.
 */
#include "ui/scroll_rect_plus.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/execute_events.h"

template <typename H, typename Fn>
void ScrollRectPlus::DoForParents(Fn&& fn) {
    // Starts above this object and climbs to the root without stopping at the first handler found.
    for (engine::SceneObject* o = Owner()->Parent(); o; o = o->Parent()) engine::Execute<H>(o, fn);
}

void ScrollRectPlus::OnInitializePotentialDrag(engine::PointerEventData& data) {
    // The direction is not known yet, so the parents are prepared as well as this view.
    DoForParents<engine::IInitializePotentialDragHandler>(
        [&](engine::IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    engine::ScrollRect::OnInitializePotentialDrag(data);
}

void ScrollRectPlus::OnBeginDrag(engine::PointerEventData& data) {
    const float dx = std::abs(data.delta.x), dy = std::abs(data.delta.y);
    // With only horizontal off, a delta of (8, 3) goes to the parents and (3, 8) stays here; equal
    // parts stay too.
    if ((!horizontal && dx > dy) || (!vertical && dx < dy)) {
        routeToParent = true;
        DoForParents<engine::IBeginDragHandler>([&](engine::IBeginDragHandler& h) { h.OnBeginDrag(data); });
        return;
    }
    routeToParent = false;
    engine::ScrollRect::OnBeginDrag(data);
}

void ScrollRectPlus::OnDrag(engine::PointerEventData& data) {
    if (routeToParent) DoForParents<engine::IDragHandler>([&](engine::IDragHandler& h) { h.OnDrag(data); });
    else engine::ScrollRect::OnDrag(data);
}

void ScrollRectPlus::OnEndDrag(engine::PointerEventData& data) {
    if (routeToParent) DoForParents<engine::IEndDragHandler>([&](engine::IEndDragHandler& h) { h.OnEndDrag(data); });
    else engine::ScrollRect::OnEndDrag(data);
    routeToParent = false;
}
