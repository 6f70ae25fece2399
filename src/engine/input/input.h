#pragma once
// Input of the current frame: keys and the primary pointer (touch or mouse button).
//
// The platform back-end (or a test) reports what happens with the Press / Release / Move calls
// at any time; the engine's input phase at the start of each frame turns what was reported
// since the last frame into this frame's state, in the order reported:
//   GetKeyDown   the key went down this frame       GetKeyUp   it came up this frame
//   GetKey       it is held (down at the frame's end of reports)
//   KeyEvents    this frame's key changes in order, for the GUI pass (one per press and release)
// A press and a release reported within one frame give both a down and an up that frame.
//
// Touches are the fingers on a touch screen, each with the id the platform gave it, kept apart
// from the primary pointer (which the first finger also drives). With multiTouchEnabled off
// only the first finger down counts, as on a game that wants one finger at a time. A finger
// lifted this frame is still listed this frame, with the phase Ended.
// Main thread only (the first report or query attaches input to the running engine).

#include <vector>

#include "engine/core/vector.h"
#include "engine/input/key_code.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

struct KeyEvent {
    KeyCode key = KeyCode::None;
    bool down = false;
};

class Input {
public:
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool AnyKeyDown();
    static bool AnyKey();
    static std::vector<KeyEvent> KeyEvents();

    // The primary pointer: a press that began this frame, held, released this frame, position.
    static bool GetPointerDown();
    static bool GetPointer();
    static bool GetPointerUp();
    static Vector2 PointerPosition();

    // The fingers of this frame, in the order they went down.
    static int TouchCount();
    static std::vector<Touch> Touches();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    // Reporting; takes effect at the next frame.
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void PressPointer(Vector2 position);
    static void MovePointer(Vector2 position);
    static void ReleasePointer();
    static void PressTouch(int fingerId, Vector2 position);
    static void MoveTouch(int fingerId, Vector2 position);
    static void ReleaseTouch(int fingerId);

    // Nothing held, nothing reported (a new engine, a new test).
    static void Reset();
};

}  // namespace engine
