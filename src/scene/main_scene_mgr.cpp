/*
 * Gesture listeners set a target, and the physics step moves the camera there. Swipe and drag
 * share one handler that writes the move to GapVec and the target to CurPos, which CtrlCamera
 * approaches and clears on arrival. A zero CurPos means no glide is running, and a zero BackPos
 * means no start position is stored.
 */
#include "scene/main_scene_mgr.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gestures/gestures.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "lua/lua_mgr.h"
#include "scene/camera_area.h"

using engine::GestureKind;
using engine::Gestures;
using engine::Vector3;

void MainSceneMgr::Start() {
    if (CameraTran) BackPos = CameraTran->Position();
}

void MainSceneMgr::OnEnable() {
    scene_camera::PickWith(CameraTran.Get());
    // This has no effect until Start has stored BackPos; on later enables it returns the camera to
    // its starting place.
    ResetCameraPos();
    const auto swipe = [this](const engine::Gesture& g) { On_Swipe(g); };
    swipe_ = Gestures::Subscribe(GestureKind::Swipe, swipe);
    drag_ = Gestures::Subscribe(GestureKind::Drag, swipe);
    tap_ = Gestures::Subscribe(GestureKind::SimpleTap, [this](const engine::Gesture& g) { On_SimpleTap(g); });
    pinch_ = Gestures::Subscribe(GestureKind::Pinch, [this](const engine::Gesture& g) { On_Pinch(g); });
}

// The listeners capture this object, so they must be removed before it goes away; the stored ids
// identify them.
void MainSceneMgr::OnDisable() {
    scene_camera::ReleasePick(CameraTran.Get());
    Gestures::Unsubscribe(GestureKind::Swipe, swipe_);
    Gestures::Unsubscribe(GestureKind::Drag, drag_);
    Gestures::Unsubscribe(GestureKind::SimpleTap, tap_);
    Gestures::Unsubscribe(GestureKind::Pinch, pinch_);
    swipe_ = drag_ = tap_ = pinch_ = 0;
}

void MainSceneMgr::ResetCameraPos() {
    if (scene_camera::IsZero(BackPos) || !CameraTran) return;
    CameraTran->SetPosition(BackPos);
    // Dropping the target keeps an unfinished glide from pulling the camera away again.
    CurPos = {};
}

void MainSceneMgr::On_Swipe(const engine::Gesture& gesture) {
    if (gesture.touchCount > 1 || !CameraTran) return;
    // Both axes are scaled by the screen width. At speed 75 on a screen 1500 wide, a drag of 100
    // pixels moves the target 5 units, against the finger.
    const float k = static_cast<float>(SpeedSwipe) / static_cast<float>(engine::Screen::Width());
    const float dx = gesture.deltaPosition.x, dy = gesture.deltaPosition.y;
    const Vector3 at = CameraTran->Position();
    const Vector3 h{-dx * k, 0, 0};
    const Vector3 v{0, 0, -dy * k};
    if (Inside(at + h)) {
        GapVec = h;
    } else {
        // Along a slanted border: half the move, turned onto z.
        const Vector3 f{0, 0, dx * k / 2};
        if (Inside(at + f)) GapVec += f;
    }
    // Each axis is tested alone from the present position, so their sum may still lie outside;
    // CtrlCamera deals with that during the glide.
    if (Inside(at + v)) GapVec += v;
    CurPos = at + GapVec;
}

void MainSceneMgr::CtrlCamera() {
    if (!CameraTran || scene_camera::IsZero(CurPos)) return;
    const float dt = engine::Engine::Get().DeltaTime();
    const Vector3 at = CameraTran->Position();
    if (Vector3::Distance(at, CurPos) > 0.001f) {
        if (Inside(at) || IsOpenDray) {
            LastInPos = at;
            // Each step covers a share of the remaining way: with a step of 0.02 s the share is
            // 0.32, so 10 units shrink to 6.8.
            CameraTran->SetPosition(scene_camera::Lerp(at, CurPos, dt * 16));
        } else {
            // The target itself is replaced, so the glide turns back instead of pushing on
            // outward, and does so at a faster rate.
            CurPos = LastInPos;
            CameraTran->SetPosition(scene_camera::Lerp(at, CurPos, dt * 20));
        }
    } else {
        CurPos = {};
    }
}

void MainSceneMgr::On_Pinch(const engine::Gesture& gesture) {
    if (!CameraTran) return;
    engine::Camera* camera = CameraTran->Owner()->GetComponent<engine::Camera>();
    if (!camera) return;
    const float dt = engine::Engine::Get().DeltaTime();
    // A positive deltaPinch narrows the view: from 60 degrees, a pinch of 50 at 0.02 s and speed 2
    // gives 58.
    camera->fieldOfView = std::clamp(camera->fieldOfView - gesture.deltaPinch * dt * static_cast<float>(SpeedPinch),
                                     kMinFieldOfView, kMaxFieldOfView);
}

void MainSceneMgr::On_SimpleTap(const engine::Gesture& gesture) {
    if (!gesture.pickedObject) return;
    // The target is recorded even when no Lua host is found to open the system.
    TargetTran = gesture.pickedObject->GetTransform();
    if (LuaMgr* host = scene_camera::Host("MainMenu.IntoMain.OpenSystem"))
        host->CallLuaFuncSaved("MainMenu.IntoMain", "OpenSystem", gesture.pickedObject->Name());
}

bool MainSceneMgr::IsInRectArea(const std::vector<Vector3>& rect, Vector3 pos) {
    return scene_camera::IsInRectArea(rect, pos);
}
