#pragma once
// Input of the current frame: keys, the mouse, touches and the primary pointer.
//
// The platform back-end (the player's event pump) or a test reports what happens with the
// Press / Move / Release calls below, at any time; the engine's input phase at the start of
// each frame turns what was reported since the last frame into this frame's state, in the
// order reported:
//   GetKeyDown   the key went down this frame       GetKeyUp   it came up this frame
//   GetKey       it is held (down at the frame's end of reports)
//   KeyEvents    this frame's key changes in order, for the GUI pass (one per press and release)
// A press and a release of a key or mouse button reported within one frame give both a down
// and an up that frame. A touch that begins and ends within one frame is seen as Began this
// frame and Ended the next, so every touch is held for at least one frame.
//
// Positions are screen pixels of the game's design resolution, origin at the bottom-left
// corner, y up (what the scripts and the UI count in); the back-end converts window
// coordinates (letterboxing, y down) before it reports.
//
// The primary pointer is the left mouse button or the first touch (the one that began while no
// other was down): a tap is a press of it that begins this frame. With multi-touch off, a
// touch that begins while another is down is ignored until it ends.
//
// Named buttons: "Fire1" = primary pointer or left Control, "Fire2" = right mouse button or
// left Alt, "Fire3" = middle mouse button or left Shift, "Jump" = Space, "Submit" = Return,
// "Cancel" = Escape. Asking for another name logs an error and reads as not pressed.
//
// Text: what the keyboard typed this frame (after its layout and the system's input method) is
// InputString; an input method's text not yet committed (CJK composition) is
// CompositionString. A text field that has the keyboard claims it (CaptureKeyboard): while any
// claim holds, the game's key queries (GetKey*, AnyKey*, the keys of named buttons) read as
// nothing pressed; KeyEvents, InputString and the pointer stay as they are, for the field and
// the GUI. A claim given up counts until the next frame, so the key that ended an edit (Return)
// does not reach the game either.
//
// Main thread only (the first report or query attaches input to the running engine).

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/input/key_code.h"

namespace engine {

struct KeyEvent {
    KeyCode key = KeyCode::None;
    bool down = false;
};

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{};  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool AnyKeyDown();
    static bool AnyKey();
    static std::vector<KeyEvent> KeyEvents();
    // This frame's typed text (UTF-8) and the input method's uncommitted text.
    static const std::string& InputString();
    static const std::string& CompositionString();

    // Keyboard claims by text fields, `owner` being any address of theirs.
    static void CaptureKeyboard(const void* owner);
    static void ReleaseKeyboard(const void* owner);
    static bool KeyboardCaptured();
    static bool HasKeyboard(const void* owner);
    // Where the field with the keyboard lies, in screen points: the platform puts the input
    // method's window beside it. Empty: nowhere in particular.
    static void SetTextInputArea(const Rect& screenRect);
    static Rect TextInputArea();

    // The primary pointer: a press that began this frame, held, released this frame, position.
    static bool GetPointerDown();
    static bool GetPointer();
    static bool GetPointerUp();
    static Vector2 PointerPosition();

    // Mouse buttons 0 (left), 1 (right), 2 (middle); other numbers read as not pressed.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();
    // The wheel's movement this frame (y: away from the user is positive).
    static Vector2 MouseScrollDelta();

    // This frame's touches (those that ended this frame included), in the order they began.
    static int TouchCount();
    // Touch `index`; out of range logs an error and gives a default touch.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool on);

    static bool GetButtonDown(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    // --- reporting; takes effect at the next frame ---------------------------------------
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    // Text typed (committed), and the input method's composition (empty: none).
    static void TypeText(std::string_view utf8);
    static void SetComposition(std::string_view utf8);
    // The left mouse button (the primary pointer when no touch is down).
    static void PressPointer(Vector2 position);
    static void MovePointer(Vector2 position);
    static void ReleasePointer();
    static void PressMouseButton(int button, Vector2 position);
    static void ReleaseMouseButton(int button);
    static void Scroll(Vector2 delta);
    static void PressTouch(int fingerId, Vector2 position);
    static void MoveTouch(int fingerId, Vector2 position);
    static void ReleaseTouch(int fingerId);
    // The system took the touch away (a call came in): it ends as Canceled.
    static void CancelTouch(int fingerId);

    // Nothing held, nothing reported, multi-touch on (a new engine, a new test).
    static void Reset();
};

}  // namespace engine
