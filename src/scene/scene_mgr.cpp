/*
 * Turns gestures and script calls into camera movement. A swipe or drag writes CurPos, a tap
 * writes TargetTran and notifies the scripts, and MoveCamera, run from LateUpdate, does the
 * gliding and following. CurPos at zero means there is no drag target. The listener ids double as
 * subscribed flags, so subscribing twice adds no second handler.
 */
#include "scene/scene_mgr.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gestures/gestures.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "lua/lua_mgr.h"
#include "scene/camera_area.h"

using engine::GestureKind;
using engine::Gestures;
using engine::Vector3;

void SceneMgr::Awake() {
    // Without a camera BackPos stays zero, which ResetCamaraPos reads as no home position.
    if (CameraTran) BackPos = CameraTran->Position();
}

void SceneMgr::OnEnable() {
    scene_camera::PickWith(CameraTran.Get());
    ResetCamaraPos();
    SubscribeDrags();
    if (!tap_)
        tap_ = Gestures::Subscribe(GestureKind::SimpleTap, [this](const engine::Gesture& g) { On_SimpleTap(g); });
}

void SceneMgr::OnDisable() {
    scene_camera::ReleasePick(CameraTran.Get());
    UnsubscribeDrags();
    if (tap_) Gestures::Unsubscribe(GestureKind::SimpleTap, tap_);
    tap_ = 0;
    KillFocusTween();
}

void SceneMgr::SubscribeDrags() {
    const auto handler = [this](const engine::Gesture& g) { On_Swipe(g); };
    if (!swipe_) swipe_ = Gestures::Subscribe(GestureKind::Swipe, handler);
    if (!drag_) drag_ = Gestures::Subscribe(GestureKind::Drag, handler);
}

void SceneMgr::UnsubscribeDrags() {
    if (swipe_) Gestures::Unsubscribe(GestureKind::Swipe, swipe_);
    if (drag_) Gestures::Unsubscribe(GestureKind::Drag, drag_);
    swipe_ = drag_ = 0;
}

void SceneMgr::KillFocusTween() {
    if (tw) tw->Kill();
    tw.reset();
}

void SceneMgr::ResetCamaraPos() {
    if (scene_camera::IsZero(BackPos) || !CameraTran) return;
    CameraTran->SetPosition(BackPos);
    CurPos = {};
}

void SceneMgr::On_Swipe(const engine::Gesture& gesture) {
    if (gesture.touchCount > 1 || !CameraTran) return;
    // With SpeedSwipe 100 on a screen 1000 wide, k is 0.1, so a gesture delta of 50 in x puts the
    // target 5 units towards negative x.
    const float k = static_cast<float>(SpeedSwipe) / static_cast<float>(engine::Screen::Width());
    CurPos = CameraTran->Position() + Vector3{-gesture.deltaPosition.x * k, 0, -gesture.deltaPosition.y * k};
}

void SceneMgr::MoveCamera() {
    if (!CameraTran) return;
    if (isFollow) {
        if (!focusTarget) return;
        const Vector3 cam = CameraTran->LocalPosition();
        const Vector3 focus = focusTarget->LocalPosition();
        // The focus object's y becomes the camera's z: focus (3, 7, 0) and camera height 10 give
        // (3, 10, 7).
        CameraTran->SetLocalPosition({focus.x, cam.y, focus.y});
        return;
    }
    if (scene_camera::IsZero(CurPos)) return;
    // std::clamp needs low <= high; min and max let the bounds come in either order.
    CurPos.x = std::clamp(CurPos.x, std::min(xMin, xMax), std::max(xMin, xMax));
    CurPos.z = std::clamp(CurPos.z, std::min(yMin, yMax), std::max(yMin, yMax));
    const Vector3 at = CameraTran->Position();
    if (Vector3::Distance(at, CurPos) > 0.01f) {
        LastInPos = at;
        // At 60 frames a second each frame covers about a sixth of the remaining distance, so the
        // glide slows down until it is within 0.01 and CurPos is cleared.
        CameraTran->SetPosition(scene_camera::Lerp(at, CurPos, engine::Engine::Get().DeltaTime() * 10));
    } else {
        CurPos = {};
    }
}

void SceneMgr::On_SimpleTap(const engine::Gesture& gesture) {
    if (!gesture.pickedObject) return;
    TargetTran = gesture.pickedObject->GetTransform();
    if (LuaMgr* host = scene_camera::Host("GameMgr.EventBrocast"))
        host->CallLuaFuncSaved("GameMgr", "EventBrocast", std::string("click_scene_obj"), gesture.pickedObject->Name());
}

void SceneMgr::removeDrag() {
    UnsubscribeDrags();
    focuse();
}

void SceneMgr::focuse() {
    if (!CameraTran || !focusTarget) {
        engine::Log::Warning("SceneMgr.focuse: no camera or no focus target");
        return;
    }
    const Vector3 focus = focusTarget->LocalPosition();
    const Vector3 target{focus.x, CameraTran->LocalPosition().y, focus.y};
    // A leftover drag target would have MoveCamera pulling against the tween.
    CurPos = {};
    KillFocusTween();  // one glide at a time
    tw = engine::DOLocalMove(CameraTran.Get(), target, 0.1f);
    // Following starts when the glide completes, and the Ref makes the callback do nothing if this
    // controller is gone by then.
    tw->SetLink(Owner()).OnComplete([self = engine::Ref<SceneMgr>(this)] {
        if (self) self->isFollow = true;
    });
    tw->Play();
}

void SceneMgr::addDrag() {
    SubscribeDrags();
    // A glide left running would turn isFollow back on when it completed.
    KillFocusTween();
    isFollow = false;
}

void SceneMgr::SetInitPos(Vector3 pos) {
    if (!CameraTran) return;
    CameraTran->SetLocalPosition(pos);
    // The drag box shifts with the home position: moving home from x 0 to 20 turns bounds of -5
    // and 5 into 15 and 25.
    const Vector3 d = CameraTran->Position() - BackPos;
    xMin += d.x;
    xMax += d.x;
    yMin += d.z;
    yMax += d.z;
    BackPos = CameraTran->Position();
}

bool SceneMgr::IsInRectArea(const std::vector<Vector3>& rect, Vector3 pos) {
    return scene_camera::IsInRectArea(rect, pos);
}
