#pragma once
// Gestures: the touch-gesture recogniser. It watches the fingers each frame and raises
//   Swipe      a finger that began on nothing moves (each frame it moved)
//   Drag       a finger that began on an object moves (each frame it moved)
//   SimpleTap  a finger lifted soon after it went down, without having moved away; with the
//              object under it
//   Pinch      two fingers move apart or together (each frame the distance changed)
// With the mouse the pointer is the one finger; holding the pinch key (left Alt unless set
// otherwise) while dragging pinches instead, as if a second finger mirrored the pointer about
// the point where the press began. On a touch screen the first finger is the pointer; with two
// or more down, the first two pinch and all of them together swipe (touchCount says how many),
// and the press ends as no tap.
//
// A finger that goes down over the UI (a raycast target of a canvas: a button, a panel) raises
// no gestures until it is lifted: the UI has it (ignoreOverUi, on unless switched off).
//
// Objects are picked by the picking camera (the main camera unless one is set): the nearest
// sprite under the finger that the camera sees, whatever the angle it lies at.
//
// Handlers are called on the main thread in the frame's update, in the order they subscribed;
// one that unsubscribes itself (or another) during the call is respected at once. Positions
// are screen points of the design resolution (bottom-left origin).

#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/vector.h"
#include "engine/input/key_code.h"

namespace engine {

class Camera;
class SceneObject;

enum class GestureKind { Swipe, Drag, SimpleTap, Pinch, Count };

struct Gesture {
    GestureKind kind = GestureKind::Swipe;
    int touchCount = 0;       // fingers down (2 for the mouse's pinch)
    Vector2 position{};       // the finger (a pinch: the midpoint)
    Vector2 startPosition{};  // where it went down
    Vector2 deltaPosition{};  // movement since the last event, in pixels
    float deltaPinch = 0;     // change of the distance between the fingers, in pixels
    float actionTime = 0;     // seconds since the finger went down
    SceneObject* pickedObject = nullptr;
};

class Gestures {
public:
    using Handler = std::function<void(const Gesture&)>;

    static ListenerId Subscribe(GestureKind kind, Handler handler);
    static void Unsubscribe(GestureKind kind, ListenerId id);

    // A tap: down and up within this many seconds, never farther than the move threshold.
    static inline float tapTime = 0.4f;
    // Movement in pixels before a finger counts as moving.
    static inline float moveThreshold = 8.f;
    // Presses that begin over the UI are left to it.
    static inline bool ignoreOverUi = true;
    static void SetPinchKey(KeyCode key);
    static void SetPickCamera(Camera* camera);  // null: the main camera again
    static Camera* PickCamera();                // the one set, or null

    // The object the picking camera shows at a screen point, or null.
    static SceneObject* Pick(Vector2 screenPoint);

    // No handlers, no fingers, the default settings (a new engine, a new test).
    static void Reset();
};

// Runs the recogniser once per frame; lives on the kept object "(gestures)", made with the
// first subscription.
class GestureRunner : public Component {
public:
    void Update() override;
};

}  // namespace engine
