#pragma once
// MainSceneMgr: the camera of the main scene. A drag glides it over the x-z ground inside the
// four-cornered area CameraRect (sliding along a slanted border; springing back to the last
// inside position when a glide leaves it), two fingers zoom the camera's field of view between
// 30 and 80 degrees, and a tap on an object opens that system of the main menu
// (MainMenu.IntoMain.OpenSystem(name)). With IsOpenDray the area is not enforced while gliding.
// The glide runs on the physics step.
//
// The corners of CameraRect are listed as IsInRectArea wants them (camera_area.h) and lie at
// the camera's height: the test is made in 3D, and a camera above or below the corners' plane
// reads as outside near the sides.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "util/singleton.h"

namespace engine {
struct Gesture;
}  // namespace engine

class MainSceneMgr : public Singleton<MainSceneMgr> {
public:
    static constexpr float kMinFieldOfView = 30;
    static constexpr float kMaxFieldOfView = 80;

    engine::Ref<engine::Transform> CameraTran;
    engine::Ref<engine::Transform> TargetTran;
    engine::Vector3 CurPos{};
    engine::Vector3 BackPos{};
    engine::Vector3 LastInPos{};
    bool IsOpenDray = false;
    std::vector<engine::Vector3> CameraRect;
    int SpeedSwipe = 75;
    int SpeedPinch = 2;
    engine::Vector3 GapVec{};

    void CtrlCamera();
    void On_Swipe(const engine::Gesture& gesture);
    void On_SimpleTap(const engine::Gesture& gesture);
    void On_Pinch(const engine::Gesture& gesture);
    void ResetCameraPos();
    static bool IsInRectArea(const std::vector<engine::Vector3>& rect, engine::Vector3 pos);

    MainSceneMgr() { CameraRect.reserve(4); }
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override { CtrlCamera(); }

private:
    bool Inside(engine::Vector3 p) const { return IsInRectArea(CameraRect, p); }
    engine::ListenerId swipe_ = 0, drag_ = 0, tap_ = 0, pinch_ = 0;
};
