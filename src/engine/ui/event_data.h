#pragma once
// What the pointer event system hands its handlers. Positions are screen pixels of the
// design resolution, origin bottom-left, y up (as Input reports them).

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/vector.h"

namespace engine {

class EventSystem;
class Graphic;

struct BaseEventData {
    EventSystem* eventSystem = nullptr;
    // The object the event was meant for: the selected object, for selection events.
    SceneObject* selectedObject = nullptr;
};

struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<Graphic> graphic;
    int sortingOrder = 0;
    int depth = 0;  // drawing position across all canvases: higher is nearer the front
    Vector2 screenPosition{};
    bool IsValid() const { return static_cast<bool>(gameObject); }
};

struct PointerEventData : BaseEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    int pointerId = -1;  // -1 the mouse, else the touch's finger
    InputButton button = InputButton::Left;
    Vector2 position{};
    Vector2 delta{};  // movement since the last event
    Vector2 pressPosition{};
    Vector2 scrollDelta{};
    float clickTime = 0;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Ref<SceneObject> pointerEnter;  // the object the pointer is over (its nearest hovered)
    Ref<SceneObject> pointerPress;  // the object that took the press (down or click handler)
    Ref<SceneObject> lastPress;
    Ref<SceneObject> rawPointerPress;  // the object hit at the press, handler or not
    Ref<SceneObject> pointerDrag;      // the object that takes the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

struct AxisEventData : BaseEventData {
    Vector2 moveVector{};
    MoveDirection moveDir = MoveDirection::None;
};

}  // namespace engine
