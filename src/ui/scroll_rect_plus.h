#pragma once
// ScrollRectPlus: a scroll view that can sit inside another: a drag that starts along an axis
// it does not scroll on goes, for its whole length, to the drag handlers of every object above
// it (a horizontal list in a vertical page lets vertical swipes move the page). A drag along
// its own axis stays with it even if it turns; equal movement on both axes stays too.

#include "engine/ui/scroll_rect.h"

class ScrollRectPlus : public engine::ScrollRect {
public:
    bool routeToParent = false;

    void OnInitializePotentialDrag(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

private:
    // fn(handler) on every component of every ancestor that takes H, nearest ancestor first.
    template <typename H, typename Fn>
    void DoForParents(Fn&& fn);
};
