/*
 * Turns input reported at scattered moments into one steady state per frame. The Press, Move and
 * Release calls build a Report, and Queue appends it under a mutex. BeginFrame, run in the
 * engine's input phase, swaps that queue out, resets what lasts a single frame, passes the reports
 * in order to Apply and then derives the primary pointer. The per-frame queries read the same
 * State through Frame, which hooks BeginFrame to the current engine whenever that engine has
 * changed. A report therefore shows in no query until the next BeginFrame has run.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/log/log.h"

namespace engine {
namespace {

constexpr int kMouseButtons = 3;

// One reported event; the kind decides which other fields count, so a TouchUp carries just its
// finger number.
struct Report {
    enum Kind {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseMove,
        MouseUp,
        ScrollBy,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Text,
        Composition
    } kind;
    KeyCode key = KeyCode::None;
    // For ScrollBy this is the wheel's movement, not a place on the screen.
    Vector2 position{};
    int id = 0;  // mouse button or finger
    std::string text = {};
};

// The mutex guards `reports` alone; the rest is read and written without a lock.
struct State {
    std::mutex reportMutex;
    std::vector<Report> reports;  // since the last frame
    // It can also hold a TouchDown whose finger had already ended a touch in the same frame.
    std::vector<Report> carried;  // touch ends held back a frame

    Engine* engine = nullptr;  // the engine whose input phase is hooked
    ListenerId hook = 0;
    // `held` lasts from frame to frame, while `down` and `up` are emptied by each BeginFrame.
    std::set<KeyCode> held, down, up;
    std::vector<KeyEvent> events;
    bool mouseHeld[kMouseButtons] = {}, mouseDown[kMouseButtons] = {}, mouseUp[kMouseButtons] = {};
    Vector2 mouse{}, scroll{};
    std::vector<Touch> touches;
    // Fingers put down while another was down and multi-touch was off; they have no entry in
    // `touches`, so their moves find nothing to change.
    std::set<int> ignoredFingers;
    int primaryFinger = -1;  // -1: none
    bool multiTouch = true;
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vector2 pointer{};
    std::string typed, composition;
    // `releasing` is a subset of `keyboardOwners`: a claim given up stays in both sets until the
    // next BeginFrame.
    std::set<const void*> keyboardOwners, releasing;
    Rect textArea{};

    bool KeysHidden() const { return !keyboardOwners.empty(); }

    // Forgets what was held or touched under the previous engine. It leaves `reports` alone, so
    // events queued before the new engine was hooked still reach it, and it keeps the mouse
    // position and the keyboard claims.
    void ClearFrame() {
        typed.clear();
        composition.clear();
        held.clear();
        down.clear();
        up.clear();
        events.clear();
        for (int b = 0; b < kMouseButtons; ++b) mouseHeld[b] = mouseDown[b] = mouseUp[b] = false;
        scroll = {};
        touches.clear();
        ignoredFingers.clear();
        carried.clear();
        primaryFinger = -1;
        pointerHeld = pointerDown = pointerUp = false;
    }
};

State& S() {
    static State state;
    return state;
}

// Also finds a touch that ended this frame, which is why callers check Live as well. The pointer
// is good only until `touches` next grows or shrinks.
Touch* FindTouch(State& s, int id) {
    for (Touch& t : s.touches)
        if (t.fingerId == id) return &t;
    return nullptr;
}

bool Live(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }

// Applies one report to the state. What has to wait for the next frame goes into `carry` instead
// of being applied.
void Apply(State& s, const Report& r, std::vector<Report>& carry) {
    switch (r.kind) {
        case Report::KeyDown:
            // The insert succeeds only for a key not yet held, so a repeated KeyDown without a
            // KeyUp between gives no second press or event.
            if (s.held.insert(r.key).second) {
                s.down.insert(r.key);
                s.events.push_back({r.key, true});
            }
            break;
        case Report::KeyUp:
            // A release of a key that is not held is dropped, for example one pressed under the
            // previous engine.
            if (s.held.erase(r.key)) {
                s.up.insert(r.key);
                s.events.push_back({r.key, false});
            }
            break;
        case Report::MouseDown:
            s.mouse = r.position;
            if (!s.mouseHeld[r.id]) s.mouseDown[r.id] = true;
            s.mouseHeld[r.id] = true;
            break;
        case Report::MouseMove: s.mouse = r.position; break;
        case Report::MouseUp:
            // After a press and a release in one frame, mouseDown and mouseUp are both true and
            // mouseHeld is false.
            if (s.mouseHeld[r.id]) s.mouseUp[r.id] = true;
            s.mouseHeld[r.id] = false;
            break;
        case Report::ScrollBy: s.scroll += r.position; break;
        case Report::Text:
            s.typed += r.text;
            // Committed text takes the place of the composition, so a field does not show both.
            s.composition.clear();
            break;
        case Report::Composition: s.composition = r.text; break;
        case Report::TouchDown: {
            if (s.ignoredFingers.count(r.id)) break;
            // A second TouchDown for a finger that is still down counts as a move and leaves the
            // phase as it is.
            if (Touch* t = FindTouch(s, r.id); t && Live(*t)) {
                t->deltaPosition += r.position - t->position;
                t->position = r.position;
                break;
            }
            const bool anyLive = std::any_of(s.touches.begin(), s.touches.end(), Live);
            if (anyLive && !s.multiTouch) {
                s.ignoredFingers.insert(r.id);
                break;
            }
            // A finger lifted and put down again within a frame: the old touch ends first.
            if (FindTouch(s, r.id)) {
                // The ended touch still occupies this finger's entry, and a second entry with the
                // same number could not be found by FindTouch.
                carry.push_back(r);
                break;
            }
            s.touches.push_back({r.id, r.position, {}, TouchPhase::Began});
            // Only a touch that begins with no other down becomes primary. If it lifts while a
            // second finger stays, that finger does not take over.
            if (!anyLive) s.primaryFinger = r.id;
            break;
        }
        case Report::TouchMove:
            if (Touch* t = FindTouch(s, r.id); t && Live(*t)) {
                // The delta adds up over the frame and must be taken before the position is
                // overwritten: from (10,10), moves to (15,10) and (18,12) add (5,0) and (3,2),
                // giving (8,2).
                t->deltaPosition += r.position - t->position;
                t->position = r.position;
                // A touch that began this frame stays Began even if it moved, or its start would
                // go unseen.
                if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            }
            break;
        case Report::TouchUp:
        case Report::TouchCancel:
            // An ignored finger has no touch to end; erasing it lets its next TouchDown count
            // again.
            if (s.ignoredFingers.erase(r.id)) break;
            if (Touch* t = FindTouch(s, r.id); t && Live(*t)) {
                // BeginFrame sets the phase to Stationary before it applies the carried report, so
                // the end is held back once and then goes through.
                if (t->phase == TouchPhase::Began) carry.push_back(r);
                else t->phase = r.kind == Report::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            }
            break;
    }
}

// Builds the new frame's state: clear the old frame's changes, drop finished touches, apply the
// carried and the new reports, then work out the pointer. `composition` is not cleared here, so it
// stays until a report changes it.
void BeginFrame() {
    State& s = S();
    std::vector<Report> reports;
    {
        // The lock covers just the swap, so a reporter never waits for the reports to be applied.
        std::lock_guard lock(s.reportMutex);
        reports.swap(s.reports);
    }
    s.down.clear();
    s.up.clear();
    s.events.clear();
    s.typed.clear();
    // Claims given up during the last frame end here, after `down` was emptied, so the game does
    // not see the key press that ended an edit.
    for (const void* owner : s.releasing) s.keyboardOwners.erase(owner);
    s.releasing.clear();
    for (int b = 0; b < kMouseButtons; ++b) s.mouseDown[b] = s.mouseUp[b] = false;
    s.scroll = {};
    // Touches that ended last frame go only now, having been visible for a whole frame. This must
    // come before the loop below, which would turn them into Stationary ones.
    std::erase_if(s.touches, [](const Touch& t) { return !Live(t); });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    if (s.primaryFinger >= 0 && !FindTouch(s, s.primaryFinger)) s.primaryFinger = -1;

    // Apply fills a fresh list, since adding to the one being walked would break the loop.
    std::vector<Report> carry;
    std::vector<Report> carried;
    carried.swap(s.carried);
    // Carried reports are older than the new ones and so go first.
    for (const Report& r : carried) Apply(s, r, carry);
    for (const Report& r : reports) Apply(s, r, carry);
    s.carried = std::move(carry);

    // The primary pointer: the first touch while there is one, else the left mouse button.
    const Touch* primary = s.primaryFinger >= 0 ? FindTouch(s, s.primaryFinger) : nullptr;
    if (primary) {
        s.pointer = primary->position;
        // In the frame a touch ends, the pointer reads as released and no longer held, yet keeps
        // the touch's last position.
        s.pointerHeld = Live(*primary);
        s.pointerDown = primary->phase == TouchPhase::Began;
        s.pointerUp = !Live(*primary);
    } else {
        s.pointer = s.mouse;
        s.pointerHeld = s.mouseHeld[0];
        s.pointerDown = s.mouseDown[0];
        s.pointerUp = s.mouseUp[0];
    }
}

// The input phase of the current engine runs BeginFrame; a new engine is hooked afresh.
State& Frame() {
    // With no current engine the state is returned as it stands. After Reset the stored engine is
    // null, so the same engine gets hooked again.
    State& s = S();
    Engine* current = Engine::Current();
    if (current && current != s.engine) {
        s.engine = current;
        s.hook = current->AddPhaseHook(Phase::Input, BeginFrame);
        s.ClearFrame();
    }
    return s;
}

void Queue(Report r) {
    State& s = S();
    // Hooks a new engine from the reporting side too, so its next input phase picks the report up
    // even if nothing has queried input yet.
    if (Engine::Current() && Engine::Current() != s.engine) Frame();
    std::lock_guard lock(s.reportMutex);
    s.reports.push_back(r);
}

// Apply uses the button number as an array index without checking it, so this test has to come
// before a mouse report is queued.
bool ValidButton(int button) { return button >= 0 && button < kMouseButtons; }

// A named button's parts: a mouse button (or the primary pointer for -2) and a key.
struct NamedButton {
    const char* name;
    int mouse;  // -1 none, -2 the primary pointer
    KeyCode key;
};
constexpr NamedButton kButtons[] = {
    {"Fire1", -2, KeyCode::LeftControl}, {"Fire2", 1, KeyCode::LeftAlt},  {"Fire3", 2, KeyCode::LeftShift},
    {"Jump", -1, KeyCode::Space},        {"Submit", -1, KeyCode::Return}, {"Cancel", -1, KeyCode::Escape},
};

const NamedButton* FindButton(std::string_view name) {
    for (const NamedButton& b : kButtons)
        if (name == b.name) return &b;
    Log::Error("Input button " + std::string(name) + " is not set up");
    return nullptr;
}

}  // namespace

bool Input::GetKeyDown(KeyCode key) { return !Frame().KeysHidden() && Frame().down.count(key) != 0; }
bool Input::GetKey(KeyCode key) { return !Frame().KeysHidden() && Frame().held.count(key) != 0; }
bool Input::GetKeyUp(KeyCode key) { return !Frame().KeysHidden() && Frame().up.count(key) != 0; }
// The pointer counts even while a text field has the keyboard; the right and middle mouse buttons
// do not count.
bool Input::AnyKeyDown() { return (!Frame().KeysHidden() && !Frame().down.empty()) || Frame().pointerDown; }
bool Input::AnyKey() { return (!Frame().KeysHidden() && !Frame().held.empty()) || Frame().pointerHeld; }
std::vector<KeyEvent> Input::KeyEvents() { return Frame().events; }
// The reference is to live state, so the text changes with the next frame; copy it to keep it.
const std::string& Input::InputString() { return Frame().typed; }
const std::string& Input::CompositionString() { return Frame().composition; }

void Input::CaptureKeyboard(const void* owner) {
    if (!owner) return;
    State& s = Frame();
    s.keyboardOwners.insert(owner);
    // Claiming again in the frame of a release cancels that release.
    s.releasing.erase(owner);
}
void Input::ReleaseKeyboard(const void* owner) {
    State& s = Frame();
    // An owner without a claim is ignored, which keeps `releasing` a subset of the owners.
    if (s.keyboardOwners.count(owner)) s.releasing.insert(owner);
}
bool Input::KeyboardCaptured() { return Frame().KeysHidden(); }
void Input::SetTextInputArea(const Rect& screenRect) { S().textArea = screenRect; }
Rect Input::TextInputArea() { return S().textArea; }
bool Input::HasKeyboard(const void* owner) {
    const State& s = Frame();
    // Turns false at once on release, while KeyboardCaptured stays true until the next frame.
    return s.keyboardOwners.count(owner) != 0 && s.releasing.count(owner) == 0;
}

bool Input::GetPointerDown() { return Frame().pointerDown; }
bool Input::GetPointer() { return Frame().pointerHeld; }
bool Input::GetPointerUp() { return Frame().pointerUp; }
Vector2 Input::PointerPosition() { return Frame().pointer; }

bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && Frame().mouseDown[button]; }
bool Input::GetMouseButton(int button) { return ValidButton(button) && Frame().mouseHeld[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && Frame().mouseUp[button]; }
Vector2 Input::MousePosition() { return Frame().mouse; }
Vector2 Input::MouseScrollDelta() { return Frame().scroll; }

int Input::TouchCount() { return static_cast<int>(Frame().touches.size()); }
Touch Input::GetTouch(int index) {
    const auto& touches = Frame().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Log::Error("Input.GetTouch: there is no touch " + std::to_string(index) + " (touchCount " +
                   std::to_string(touches.size()) + ")");
        return {};
    }
    return touches[static_cast<std::size_t>(index)];
}
const std::vector<Touch>& Input::Touches() { return Frame().touches; }
bool Input::MultiTouchEnabled() { return S().multiTouch; }
// Applies to touches that begin later; those already down go on.
void Input::SetMultiTouchEnabled(bool on) { S().multiTouch = on; }

bool Input::GetButtonDown(std::string_view name) {
    const NamedButton* b = FindButton(name);
    if (!b) return false;
    // For "Jump" the mouse part is -1, so only the key can answer. The key part goes through
    // GetKeyDown, so a keyboard claim silences it but not the mouse part.
    const bool mouse = b->mouse == -2 ? GetPointerDown() : b->mouse >= 0 && GetMouseButtonDown(b->mouse);
    return mouse || GetKeyDown(b->key);
}
bool Input::GetButton(std::string_view name) {
    const NamedButton* b = FindButton(name);
    if (!b) return false;
    const bool mouse = b->mouse == -2 ? GetPointer() : b->mouse >= 0 && GetMouseButton(b->mouse);
    return mouse || GetKey(b->key);
}
bool Input::GetButtonUp(std::string_view name) {
    const NamedButton* b = FindButton(name);
    if (!b) return false;
    // True when either part came up, even if the other is still held.
    const bool mouse = b->mouse == -2 ? GetPointerUp() : b->mouse >= 0 && GetMouseButtonUp(b->mouse);
    return mouse || GetKeyUp(b->key);
}

void Input::PressKey(KeyCode key) { Queue({Report::KeyDown, key, {}, 0}); }
void Input::ReleaseKey(KeyCode key) { Queue({Report::KeyUp, key, {}, 0}); }
void Input::TypeText(std::string_view utf8) {
    if (!utf8.empty()) Queue({Report::Text, KeyCode::None, {}, 0, std::string(utf8)});
}
void Input::SetComposition(std::string_view utf8) {
    // Unlike TypeText, an empty string is passed on, because that is how a composition is cleared.
    Queue({Report::Composition, KeyCode::None, {}, 0, std::string(utf8)});
}
void Input::PressPointer(Vector2 position) { PressMouseButton(0, position); }
void Input::MovePointer(Vector2 position) { Queue({Report::MouseMove, KeyCode::None, position, 0}); }
void Input::ReleasePointer() { ReleaseMouseButton(0); }
void Input::PressMouseButton(int button, Vector2 position) {
    if (ValidButton(button)) Queue({Report::MouseDown, KeyCode::None, position, button});
}
void Input::ReleaseMouseButton(int button) {
    // The position is left empty because Apply does not read it for MouseUp; the mouse stays where
    // it was last reported.
    if (ValidButton(button)) Queue({Report::MouseUp, KeyCode::None, {}, button});
}
void Input::Scroll(Vector2 delta) { Queue({Report::ScrollBy, KeyCode::None, delta, 0}); }
void Input::PressTouch(int fingerId, Vector2 position) {
    Queue({Report::TouchDown, KeyCode::None, position, fingerId});
}
void Input::MoveTouch(int fingerId, Vector2 position) { Queue({Report::TouchMove, KeyCode::None, position, fingerId}); }
void Input::ReleaseTouch(int fingerId) { Queue({Report::TouchUp, KeyCode::None, {}, fingerId}); }
void Input::CancelTouch(int fingerId) { Queue({Report::TouchCancel, KeyCode::None, {}, fingerId}); }

void Input::Reset() {
    State& s = S();
    {
        std::lock_guard lock(s.reportMutex);
        s.reports.clear();
    }
    // The hook is removed only if its engine is still the current one; the stored pointer is
    // compared and not followed otherwise, as that engine may be gone.
    if (s.engine && s.engine == Engine::Current()) s.engine->RemovePhaseHook(Phase::Input, s.hook);
    s.engine = nullptr;
    s.ClearFrame();
    s.keyboardOwners.clear();
    s.releasing.clear();
    s.textArea = {};
    s.mouse = s.pointer = {};
    s.multiTouch = true;
}

}  // namespace engine

namespace {
const engine::ProcessReset kInputReset{&engine::Input::Reset};
}  // namespace
