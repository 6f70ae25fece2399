#pragma once
// RectTransform: where a UI object lies within its parent's rectangle. It sits next to the
// object's Transform; a UI object is placed by this alone, apart from the Transform's local
// scale, which scales the object and its children around its pivot (scale tweens work on UI).
//
// Canvas space: units of the canvas, origin at the canvas's bottom-left corner, y up.
//   anchorMin / anchorMax   fractions of the parent's rectangle the corners hang on
//   sizeDelta               the size beyond the anchors' span (the size when they meet)
//   pivot                   fraction of the own rectangle that is the object's origin
//   anchoredPosition        pivot's offset from the anchor point the pivot picks between
//                           the anchors
// The parent is the nearest object above with a RectTransform (plain grouping objects in
// between are passed through); an object with none lays out within the whole screen.

#include <cstring>

#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

// A UI object's placement: canvas point = origin + local point × scale, where local points
// count from the pivot; `rect` is the object's rectangle in its local space.
struct UiFrame {
    Vector2 origin{};
    Vector2 scale{1, 1};
    Rect rect{};

    Vector2 ToCanvas(Vector2 local) const { return {origin.x + local.x * scale.x, origin.y + local.y * scale.y}; }
    Vector2 ToLocal(Vector2 canvas) const {
        return {scale.x != 0 ? (canvas.x - origin.x) / scale.x : 0, scale.y != 0 ? (canvas.y - origin.y) / scale.y : 0};
    }
    // The rectangle in canvas space.
    Rect CanvasRect() const;
};

class RectTransform : public Component {
public:
    bool IsBehaviour() const override { return false; }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    // The values a placement is worked out from (besides the parent's frame and the local
    // scale), as they are now; and whether they are bit for bit the ones of `kept`.
    struct Layout {
        Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    };
    static_assert(sizeof(Layout) == 5 * sizeof(Vector2), "compared byte for byte: no padding");
    Layout GetLayout() const { return {anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot}; }
    bool SameLayout(const Layout& kept) const {
        const Layout now = GetLayout();
        return std::memcmp(&now, &kept, sizeof now) == 0;
    }

    // The placement within a parent placed at `parent`.
    UiFrame Place(const UiFrame& parent) const;
    // The same with the local scale of the object's Transform given (passes over many objects
    // that have it at hand).
    UiFrame Place(const UiFrame& parent, Vector3 localScale) const {
        Vector2 at;
        return Place(parent, localScale, at);
    }
    // The same, giving as well the pivot's place in the parent's local space (`at`): the
    // origin is parent.ToCanvas(at), so a parent that only moved moves it with the same sums.
    UiFrame Place(const UiFrame& parent, Vector3 localScale, Vector2& at) const {
        const Rect& p = parent.rect;
        const Vector2 lo{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
        const Vector2 hi{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
        const Vector2 size{hi.x - lo.x + sizeDelta.x, hi.y - lo.y + sizeDelta.y};
        at = {lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x, lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
        UiFrame f;
        f.origin = parent.ToCanvas(at);
        f.scale = {parent.scale.x * localScale.x, parent.scale.y * localScale.y};
        f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        return f;
    }
    // The placement, worked out through the parents up to the canvas.
    UiFrame Frame() const;
    // The local rectangle (from the pivot) and its size.
    Rect GetRect() const { return Frame().rect; }
    Vector2 Size() const {
        const Rect r = GetRect();
        return {r.width, r.height};
    }
    Rect CanvasRect() const { return Frame().CanvasRect(); }

    // Stretches to the parent's whole rectangle (anchors 0..1, no extra size, no offset).
    void Stretch();
    // Sets the size kept for the current anchors.
    void SetSize(Vector2 size);
};

}  // namespace engine
