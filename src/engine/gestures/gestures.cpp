#include "engine/gestures/gestures.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

struct Finger {
    bool down = false;
    Vector2 start{}, last{};
    double startTime = 0;
    bool moved = false;
    bool pinching = false;  // the mouse with the pinch key
    bool multi = false;     // two fingers were down since the press: no tap, no one-finger move
    bool overUi = false;    // it went down on the UI, which has it
    float lastSpread = 0;
    Ref<SceneObject> picked;
};

struct Listener {
    ListenerId id;
    Gestures::Handler fn;
    bool removed = false;
};

struct GestureState {
    std::vector<std::shared_ptr<Listener>> listeners[static_cast<int>(GestureKind::Count)];
    ListenerId lastId = 0;
    Ref<GestureRunner> runner;
    KeyCode pinchKey = KeyCode::LeftAlt;
    Ref<Camera> pickCamera;
    Finger finger;
    bool twoFingers = false;  // of the touch screen, down in the last frame
    float touchSpread = 0;
};

GestureState& G() {
    static GestureState state;
    return state;
}

// The listeners of the moment; one removed during the raise is skipped, one that fails is
// logged and the others still hear.
void Raise(const Gesture& g) {
    const auto snapshot = G().listeners[static_cast<int>(g.kind)];
    for (const auto& l : snapshot) {
        if (l->removed) continue;
        try {
            l->fn(g);
        } catch (const std::exception& e) {
            Log::Exception(std::string("gesture handler: ") + e.what());
        }
    }
}

Camera* PickingCamera() {
    // One that was set and has gone leaves picking to the main camera.
    if (Camera* set = G().pickCamera.Get()) return set;
    return Camera::Main();
}

// Where the ray from the camera through the screen point meets the sprite's plane, as the
// distance along the ray; infinity when it misses the sprite.
float Hit(const Camera& camera, const SpriteRenderer& r, Vector2 screen) {
    const Sprite* sprite = r.sprite.get();
    if (!sprite) return std::numeric_limits<float>::infinity();
    const Transform* t = r.Owner()->GetTransform();
    const Vector3 nearW = camera.ScreenToWorldPoint({screen.x, screen.y, camera.nearClipPlane});
    const Vector3 farW = camera.ScreenToWorldPoint({screen.x, screen.y, camera.farClipPlane});
    const Vector3 o = t->InverseTransformPoint(nearW);
    const Vector3 d = t->InverseTransformPoint(farW) - o;
    if (std::fabs(d.z) < 1e-9f) return std::numeric_limits<float>::infinity();
    const float k = -o.z / d.z;
    if (k < 0 || k > 1) return std::numeric_limits<float>::infinity();
    const Vector3 p = o + d * k;
    const Vector2 size = sprite->Size();
    const Vector2 pivot = sprite->Pivot();
    const float left = -pivot.x * size.x, bottom = -pivot.y * size.y;
    if (p.x < left || p.x > left + size.x || p.y < bottom || p.y > bottom + size.y)
        return std::numeric_limits<float>::infinity();
    return k;
}

// Two or more fingers on the touch screen: a pinch as the first two move apart or together, and
// a swipe of that many fingers as they move together.
void TrackTouches() {
    GestureState& s = G();
    if (s.finger.down && s.finger.overUi) {
        s.twoFingers = false;
        return;
    }
    std::vector<Touch> down;
    for (const Touch& t : Input::Touches())
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) down.push_back(t);
    if (down.size() < 2) {
        s.twoFingers = false;
        return;
    }
    s.finger.multi = true;
    const Vector2 mid = (down[0].position + down[1].position) * 0.5f;
    const float spread = Vector2::Distance(down[0].position, down[1].position);
    if (!s.twoFingers) {  // the second finger just came: nothing has changed yet
        s.twoFingers = true;
        s.touchSpread = spread;
        return;
    }
    Gesture g;
    g.touchCount = static_cast<int>(down.size());
    g.position = mid;
    g.startPosition = s.finger.start;
    g.actionTime = static_cast<float>(Engine::Get().GameTime() - s.finger.startTime);
    if (spread != s.touchSpread) {
        g.kind = GestureKind::Pinch;
        g.deltaPinch = spread - s.touchSpread;
        s.touchSpread = spread;
        Raise(g);
    }
    Vector2 moved{};
    for (const Touch& t : down) moved += t.deltaPosition;
    moved = moved * (1.f / static_cast<float>(down.size()));
    if (moved != Vector2{}) {
        g.kind = GestureKind::Swipe;
        g.deltaPinch = 0;
        g.deltaPosition = moved;
        Raise(g);
    }
}

void Track() {
    GestureState& s = G();
    Finger& f = s.finger;
    const double now = Engine::Get().GameTime();
    const Vector2 pos = Input::PointerPosition();

    if (Input::GetPointerDown()) {
        f = Finger{};
        f.down = true;
        f.start = f.last = pos;
        f.startTime = now;
        f.picked = Gestures::Pick(pos);
        f.pinching = Input::GetKey(s.pinchKey);
        f.overUi = Gestures::ignoreOverUi && !EventSystem::RaycastAll(pos).empty();
    }
    TrackTouches();
    if (!f.down) return;
    if (f.overUi) {
        if (Input::GetPointerUp()) f.down = false;
        return;
    }

    const auto make = [&](GestureKind kind, int touches) {
        Gesture g;
        g.kind = kind;
        g.touchCount = touches;
        g.position = pos;
        g.startPosition = f.start;
        g.deltaPosition = pos - f.last;
        g.actionTime = static_cast<float>(now - f.startTime);
        g.pickedObject = f.picked.Get();
        return g;
    };

    if (Input::GetPointer()) {
        if (!f.moved && Vector2::Distance(pos, f.start) > Gestures::moveThreshold) f.moved = true;
        if (f.multi) {
            // the fingers are followed above
        } else if (f.pinching) {
            // The second finger mirrors the pointer about the start: the spread is twice the
            // pointer's distance from it.
            const float spread = 2 * Vector2::Distance(pos, f.start);
            if (spread != f.lastSpread) {
                Gesture g = make(GestureKind::Pinch, 2);
                g.position = f.start;
                g.deltaPinch = spread - f.lastSpread;
                f.lastSpread = spread;
                Raise(g);
            }
        } else if (f.moved && pos != f.last) {
            Raise(make(f.picked ? GestureKind::Drag : GestureKind::Swipe, 1));
        }
        f.last = pos;
    }
    if (Input::GetPointerUp()) {
        const bool tap = !f.moved && !f.pinching && !f.multi && now - f.startTime <= Gestures::tapTime;
        f.down = false;
        if (tap) {
            Gesture g = make(GestureKind::SimpleTap, 1);
            g.pickedObject = Gestures::Pick(pos);
            Raise(g);
        }
    }
}

}  // namespace

ListenerId Gestures::Subscribe(GestureKind kind, Handler handler) {
    GestureState& s = G();
    if (!s.runner && Engine::Current()) {
        SceneObject* holder = SceneObject::Create("(gestures)");
        DontDestroyOnLoad(holder);
        s.runner = holder->AddComponent<GestureRunner>();
    }
    auto listener = std::make_shared<Listener>(Listener{++s.lastId, std::move(handler)});
    s.listeners[static_cast<int>(kind)].push_back(listener);
    return listener->id;
}

void Gestures::Unsubscribe(GestureKind kind, ListenerId id) {
    auto& list = G().listeners[static_cast<int>(kind)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id != id) continue;
        (*it)->removed = true;
        list.erase(it);
        return;
    }
}

void Gestures::SetPinchKey(KeyCode key) { G().pinchKey = key; }

void Gestures::SetPickCamera(Camera* camera) { G().pickCamera = camera; }

Camera* Gestures::PickCamera() { return G().pickCamera.Get(); }

SceneObject* Gestures::Pick(Vector2 screenPoint) {
    Camera* camera = PickingCamera();
    if (!camera) return nullptr;
    SceneObject* best = nullptr;
    float nearest = std::numeric_limits<float>::infinity();
    for (SpriteRenderer* r : SpriteRenderer::AllEnabled()) {
        if (!camera->Sees(r->Owner()->Layer())) continue;
        const float k = Hit(*camera, *r, screenPoint);
        if (k < nearest) {
            nearest = k;
            best = r->Owner();
        }
    }
    return best;
}

void Gestures::Reset() {
    G() = GestureState{};
    tapTime = 0.4f;
    moveThreshold = 8.f;
    ignoreOverUi = true;
}

void GestureRunner::Update() {
    if (G().runner.Get() == this) Track();
}

}  // namespace engine

namespace {
const engine::ProcessReset kGesturesReset{&engine::Gestures::Reset};
}  // namespace
