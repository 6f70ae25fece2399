#pragma once
// ScrollRect: a view that scrolls its `content` rectangle inside its `viewport` (its own
// rectangle when none is set) by dragging and by the mouse wheel.
//   horizontal / vertical   the axes it scrolls on
//   movementType            Unrestricted: the content goes anywhere; Elastic: it may be pulled
//                           past its edges, with growing resistance, and springs back in
//                           `elasticity` seconds; Clamped: it never leaves the view's bounds
//   inertia                 after a drag the content goes on at the drag's speed, slowing by
//                           `decelerationRate` per second (speed × rate^seconds)
// Content smaller than the view lies at its pivot's side (a top-pivoted list at the top).
// Positions are the content's anchoredPosition, in the viewport's units; the normalized
// position is 0..1 per axis (x: 0 left edge shown, y: 1 top edge shown).
//
// The drag hooks are virtual so that a view nested in another can hand drags on.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/rect.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;

    Vector2 Velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool Dragging() const { return dragging_; }

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(0, v); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(1, v); }

    // Raised with the normalized position whenever the content moved.
    Event<Vector2>& OnValueChanged() { return valueChanged_; }

    // The view's rectangle and the content's, both in the viewport's local space.
    Rect ViewBounds() const;
    Rect ContentBounds() const;

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;
    void LateUpdate() override;
    void OnDisable() override;

    // The pull an elastic view gives for `overStretching` beyond its edge in a view `viewSize` long.
    static float RubberDelta(float overStretching, float viewSize);

protected:
    const RectTransform* View() const;
    // How far the content must move so that, moved by `delta` first, it fills the view.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    // Screen pixels per viewport unit.
    float PixelsPerUnit() const;

private:
    void SetNormalizedAxis(int axis, float value);
    void NotifyIfMoved();

    Vector2 velocity_{};
    bool dragging_ = false;
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 prevPosition_{};
    bool hasPrev_ = false;
    Vector2 notified_{};
    Event<Vector2> valueChanged_;
};

}  // namespace engine
