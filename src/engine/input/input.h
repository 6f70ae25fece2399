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
// Main thread only (the first report or query attaches input to the running engine).

#include <vector>

#include "engine/core/vector.h"
#include "engine/input/key_code.h"

namespace engine {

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

    // Reporting; takes effect at the next frame.
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void PressPointer(Vector2 position);
    static void MovePointer(Vector2 position);
    static void ReleasePointer();

    // Nothing held, nothing reported (a new engine, a new test).
    static void Reset();
};

}  // namespace engine
