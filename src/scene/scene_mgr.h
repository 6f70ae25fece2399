#pragma once
// SceneMgr: the camera of the scenes the scripts drive. A drag glides the camera over the x-z
// ground (clamped to a box), a tap on an object is told to the scripts
// (GameMgr.EventBrocast("click_scene_obj", name)), and the scripts can switch drags off to
// glide onto a focus object and then follow it (removeDrag / addDrag).
//
// Modes: idle (CurPos zero), gliding toward a drag target, following (isFollow). Enabling the
// controller sends the camera home (BackPos).

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "util/singleton.h"

namespace engine {
struct Gesture;
class Tween;
}  // namespace engine

class SceneMgr : public Singleton<SceneMgr> {
public:
    engine::Ref<engine::Transform> CameraTran;
    engine::Ref<engine::Transform> TargetTran;
    engine::Vector3 CurPos{};
    engine::Vector3 BackPos{};
    engine::Vector3 LastInPos{};
    std::shared_ptr<engine::Tween> tw;
    float xMin = 0, xMax = 0;
    float yMin = 0, yMax = 0;  // bounds of z
    int SpeedSwipe = 100;
    engine::Ref<engine::Transform> focusTarget;
    bool isFollow = false;

    void removeDrag();
    void addDrag();
    void SetInitPos(engine::Vector3 pos);
    static bool IsInRectArea(const std::vector<engine::Vector3>& rect, engine::Vector3 pos);

    void MoveCamera();
    void On_Swipe(const engine::Gesture& gesture);
    void On_SimpleTap(const engine::Gesture& gesture);
    void ResetCamaraPos();
    void focuse();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { MoveCamera(); }

private:
    void SubscribeDrags();
    void UnsubscribeDrags();
    void KillFocusTween();
    engine::ListenerId swipe_ = 0, drag_ = 0, tap_ = 0;
};
