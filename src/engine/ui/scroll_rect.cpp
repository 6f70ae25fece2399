/*
 * Moves the content rectangle by writing its anchoredPosition, from drags, the wheel, coasting and
 * normalized positions. Bounds are compared in the viewport's local space, and CalculateOffset
 * turns a gap at an edge into the correction that closes it. A press stops the motion, beginning a
 * drag stores the starting points, and each drag event places the content from those. LateUpdate
 * then springs or coasts while no drag is on, measures the speed during one, and finally raises
 * the change event.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

float Axis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// Critically damped approach of `target` taking about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when elasticity is set to zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x): for x = 1 it gives 1 / 2.715, about 0.368.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // No overshoot past the target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

}  // namespace

// Null when there is neither a viewport nor an owner with a rectangle, so callers must check.
const RectTransform* ScrollRect::View() const {
    if (const RectTransform* v = viewport.Get()) return v;
    // Asked for several times a frame: found through the UI walk's record of the object.
    return Owner() ? UiWalkRecordOf(*Owner()).rect : nullptr;
}

// A canvas factor of 2 and a view scale of 0.5 give 1 pixel per unit. The y scale stands for both
// axes, and a scale of zero counts as 1 because OnDrag divides by the result.
float ScrollRect::PixelsPerUnit() const {
    const Canvas* canvas = Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr;
    const float k = canvas ? canvas->ScaleFactor() : 1;
    const RectTransform* v = View();
    const float s = v ? v->Frame().scale.y : 1;
    return k * (s != 0 ? s : 1);
}

Rect ScrollRect::ViewBounds() const {
    const RectTransform* v = View();
    return v ? v->GetRect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    const RectTransform* v = View();
    const RectTransform* c = content.Get();
    if (!v || !c) return {};
    const UiFrame vf = v->Frame();
    const Rect cr = c->CanvasRect();
    const Vector2 a = vf.ToLocal({cr.x, cr.y}), b = vf.ToLocal({cr.XMax(), cr.YMax()});
    // A mirrored frame can swap the corners, so the smaller one is the origin: 30 and 10 give x =
    // 10, width = 20.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType == MovementType::Unrestricted || !content) return offset;
    const Rect view = ViewBounds();
    Rect c = ContentBounds();
    const Vector2 pivot = content->pivot;
    float cmin[2] = {c.x + delta.x, c.y + delta.y};
    float cmax[2] = {c.XMax() + delta.x, c.YMax() + delta.y};
    const float vmin[2] = {view.x, view.y}, vmax[2] = {view.XMax(), view.YMax()};
    const float size[2] = {c.width, c.height}, vsize[2] = {view.width, view.height};
    const float piv[2] = {pivot.x, pivot.y};
    const bool on[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!on[a]) continue;
        // Content smaller than the view counts as grown to the view's size about its pivot.
        if (size[a] < vsize[a]) {
            // With a view of 0 to 100 and content at 60 to 100 with pivot 1, the excess of 60 all
            // goes below, giving 0 to 100 and no offset: the content rests at the top.
            const float excess = vsize[a] - size[a];
            cmin[a] -= excess * piv[a];
            cmax[a] += excess * (1 - piv[a]);
        }
        float o = 0;
        // After the growth above the content is at least as long as the view, so just one end can
        // show a gap. Content moved to -210..90 in a view of 0..100 gives 10.
        if (cmin[a] > vmin[a]) o = vmin[a] - cmin[a];
        else if (cmax[a] < vmax[a]) o = vmax[a] - cmax[a];
        SetAxis(offset, a, o);
    }
    return offset;
}

// Keeps an axis that is switched off where it is. SetNormalizedAxis does not pass through here, so
// it can place such an axis too.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    c->anchoredPosition = position;
}

// Approaches viewSize but never reaches it, and keeps the sign: 100 past the edge of a view 100
// long gives about 35.5.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float k = 1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1);
    return k * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// Stops coasting at the press, before it is known whether a drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content) return;
    // From the press: the content follows the finger from where it came down, the few pixels
    // before the drag began included.
    pointerStart_ = data.pressPosition;
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    if (!dragging_ || data.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content) return;
    const float k = PixelsPerUnit();
    // Computed from the drag's start each time, so rounding does not build up. With k = 2, 30
    // pixels of travel move the content 15 units.
    Vector2 position = contentStart_ + (data.position - pointerStart_) / k;
    const Vector2 offset = CalculateOffset(position - content->anchoredPosition);
    // This puts the content exactly at the edge, which is final for Clamped. Elastic then gives
    // part of the pull back: an offset of -100 in a view 100 long leaves it about 35.5 past the
    // edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Rect view = ViewBounds();
        // Pulled past an edge: the further, the less the content follows.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActiveAndEnabled() || !content) return;
    Vector2 delta = data.scrollDelta;
    // Wheel up shows what lies above.
    delta.y *= -1;
    // A view with one axis takes the stronger wheel direction, so a sideways wheel scrolls a
    // vertical list too.
    if (vertical && !horizontal) {
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition + delta * scrollSensitivity;
    // Elastic content may be wheeled past its edge; LateUpdate springs it back.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition);
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    // Unscaled time keeps scrolling independent of the game's time scale.
    const float dt = Time::UnscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = content->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            float v = Axis(velocity_, a);
            float p = Axis(position, a);
            // The spring acts even with inertia off, and takes precedence over coasting on that
            // axis.
            if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
                p = SmoothDamp(p, p + Axis(offset, a), v, elasticity, dt);
                if (std::abs(v) < 1) v = 0;
            } else if (inertia) {
                // The power makes the slowing independent of frame length: at a rate of 0.135, a
                // speed of 1000 falls to 135 after one second, however many frames it took.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
            SetAxis(velocity_, a, v);
            SetAxis(position, a, p);
        }
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - content->anchoredPosition);
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    // Blends in the content's measured speed, by 0.2 for a frame of 0.02 s and fully from 0.1 s.
    // OnEndDrag leaves the result for coasting.
    if (dragging_ && inertia && dt > 0 && hasPrev_) {
        const Vector2 now = (content->anchoredPosition - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, now, std::min(1.0f, dt * 10));
    }
    prevPosition_ = content->anchoredPosition;
    hasPrev_ = true;
    NotifyIfMoved();
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
    // Without this, a move made while disabled would count as speed in the next drag.
    hasPrev_ = false;
}

void ScrollRect::NotifyIfMoved() {
    if (!content || content->anchoredPosition == notified_) return;
    // Stored before raising, so a handler that moves the content again is notified in a later
    // LateUpdate and not recursively.
    notified_ = content->anchoredPosition;
    valueChanged_.Raise(NormalizedPosition());
}

Vector2 ScrollRect::NormalizedPosition() const {
    const Rect view = ViewBounds(), c = ContentBounds();
    Vector2 out{};
    // With 200 units hidden and the content starting 50 before the view, the result is 0.25. It is
    // not clamped, so an overstretched view can report values outside 0 to 1.
    const float hx = c.width - view.width, hy = c.height - view.height;
    out.x = hx > 0 ? (view.x - c.x) / hx : (view.x > c.x ? 1.0f : 0.0f);
    out.y = hy > 0 ? (view.y - c.y) / hy : (view.y > c.y ? 1.0f : 0.0f);
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetNormalizedAxis(0, position.x);
    SetNormalizedAxis(1, position.y);
}

void ScrollRect::SetNormalizedAxis(int axis, float value) {
    RectTransform* ct = content.Get();
    if (!ct) return;
    const Rect view = ViewBounds(), c = ContentBounds();
    const float hidden = axis == 0 ? c.width - view.width : c.height - view.height;
    const float vmin = axis == 0 ? view.x : view.y, cmin = axis == 0 ? c.x : c.y;
    // The inverse of NormalizedPosition: 0.25 of 200 hidden units puts the content's low edge 50
    // before the view's.
    const float wanted = vmin - value * hidden;
    const float delta = wanted - cmin;
    if (std::abs(delta) < 0.0001f) return;
    Vector2 p = ct->anchoredPosition;
    SetAxis(p, axis, Axis(p, axis) + delta);
    ct->anchoredPosition = p;
    // Otherwise leftover speed would carry the content away from the place just set. The return
    // above skips this when the content is already there.
    velocity_ = {};
}

}  // namespace engine
