#include "engine/input/input.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"

namespace engine {
namespace {

struct Report {
    enum Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, TouchDown, TouchMove, TouchUp } kind;
    KeyCode key = KeyCode::None;
    Vector2 position{};
    int finger = 0;
};

struct State {
    std::mutex reportMutex;
    std::vector<Report> reports;  // since the last frame

    Engine* engine = nullptr;  // the engine whose input phase is hooked
    ListenerId hook = 0;
    std::set<KeyCode> held, down, up;
    std::vector<KeyEvent> events;
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vector2 pointer{};
    std::vector<Touch> touches;
    bool multiTouch = true;
};

Touch* FindTouch(State& s, int finger) {
    for (Touch& t : s.touches)
        if (t.fingerId == finger && t.phase != TouchPhase::Ended) return &t;
    return nullptr;
}

State& S() {
    static State state;
    return state;
}

void BeginFrame() {
    State& s = S();
    std::vector<Report> reports;
    {
        std::lock_guard lock(s.reportMutex);
        reports.swap(s.reports);
    }
    s.down.clear();
    s.up.clear();
    s.events.clear();
    s.pointerDown = s.pointerUp = false;
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (const Report& r : reports) {
        switch (r.kind) {
            case Report::KeyDown:
                if (s.held.insert(r.key).second) {
                    s.down.insert(r.key);
                    s.events.push_back({r.key, true});
                }
                break;
            case Report::KeyUp:
                if (s.held.erase(r.key)) {
                    s.up.insert(r.key);
                    s.events.push_back({r.key, false});
                }
                break;
            case Report::PointerDown:
                s.pointer = r.position;
                if (!s.pointerHeld) s.pointerDown = true;
                s.pointerHeld = true;
                break;
            case Report::PointerMove: s.pointer = r.position; break;
            case Report::PointerUp:
                if (s.pointerHeld) s.pointerUp = true;
                s.pointerHeld = false;
                break;
            case Report::TouchDown:
                if (FindTouch(s, r.finger) || (!s.multiTouch && !s.touches.empty())) break;
                s.touches.push_back({r.finger, r.position, {}, TouchPhase::Began});
                break;
            case Report::TouchMove:
                if (Touch* t = FindTouch(s, r.finger)) {
                    t->deltaPosition += r.position - t->position;
                    t->position = r.position;
                    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                }
                break;
            case Report::TouchUp:
                if (Touch* t = FindTouch(s, r.finger)) t->phase = TouchPhase::Ended;
                break;
        }
    }
}

// The input phase of the current engine runs BeginFrame; a new engine is hooked afresh.
State& Frame() {
    State& s = S();
    Engine* current = Engine::Current();
    if (current && current != s.engine) {
        s.engine = current;
        s.hook = current->AddPhaseHook(Phase::Input, BeginFrame);
        s.held.clear();
        s.down.clear();
        s.up.clear();
        s.events.clear();
        s.pointerHeld = s.pointerDown = s.pointerUp = false;
        s.touches.clear();
    }
    return s;
}

void Queue(Report r) {
    State& s = S();
    if (Engine::Current() && Engine::Current() != s.engine) Frame();
    std::lock_guard lock(s.reportMutex);
    s.reports.push_back(r);
}

}  // namespace

bool Input::GetKeyDown(KeyCode key) { return Frame().down.count(key) != 0; }
bool Input::GetKey(KeyCode key) { return Frame().held.count(key) != 0; }
bool Input::GetKeyUp(KeyCode key) { return Frame().up.count(key) != 0; }
bool Input::AnyKeyDown() { return !Frame().down.empty() || Frame().pointerDown; }
bool Input::AnyKey() { return !Frame().held.empty() || Frame().pointerHeld; }
std::vector<KeyEvent> Input::KeyEvents() { return Frame().events; }

bool Input::GetPointerDown() { return Frame().pointerDown; }
bool Input::GetPointer() { return Frame().pointerHeld; }
bool Input::GetPointerUp() { return Frame().pointerUp; }
Vector2 Input::PointerPosition() { return Frame().pointer; }

int Input::TouchCount() { return static_cast<int>(Frame().touches.size()); }
std::vector<Touch> Input::Touches() { return Frame().touches; }
bool Input::MultiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }

void Input::PressKey(KeyCode key) { Queue({Report::KeyDown, key, {}}); }
void Input::ReleaseKey(KeyCode key) { Queue({Report::KeyUp, key, {}}); }
void Input::PressPointer(Vector2 position) { Queue({Report::PointerDown, KeyCode::None, position}); }
void Input::MovePointer(Vector2 position) { Queue({Report::PointerMove, KeyCode::None, position}); }
void Input::ReleasePointer() { Queue({Report::PointerUp, KeyCode::None, {}}); }
void Input::PressTouch(int fingerId, Vector2 position) { Queue({Report::TouchDown, KeyCode::None, position, fingerId}); }
void Input::MoveTouch(int fingerId, Vector2 position) { Queue({Report::TouchMove, KeyCode::None, position, fingerId}); }
void Input::ReleaseTouch(int fingerId) { Queue({Report::TouchUp, KeyCode::None, {}, fingerId}); }

void Input::Reset() {
    State& s = S();
    {
        std::lock_guard lock(s.reportMutex);
        s.reports.clear();
    }
    if (s.engine && s.engine == Engine::Current()) s.engine->RemovePhaseHook(Phase::Input, s.hook);
    s.engine = nullptr;
    s.held.clear();
    s.down.clear();
    s.up.clear();
    s.events.clear();
    s.pointerHeld = s.pointerDown = s.pointerUp = false;
    s.touches.clear();
    s.multiTouch = true;
}

}  // namespace engine

namespace {
const engine::ProcessReset kInputReset{&engine::Input::Reset};
}  // namespace
