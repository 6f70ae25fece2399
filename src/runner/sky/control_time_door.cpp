/*
 * Turns the "GoSky" message into the change from land to sky. The animation, the sky root and its
 * timer start at once, while a routine hides the land after the pass-through time.
 */
#include "runner/sky/control_time_door.h"

#include "runner/land/role_distance.h"
#include "runner/land/runner_space.h"
#include "runner/land/ui_control.h"
#include "runner/sky/sky_to_land.h"

void ControlTimeDoor::Awake() {
    if (RadishObj) mSkyToLand = RadishObj->GetComponent<SkyToLand>();
    if (engine::SceneObject* top = runner::Ancestor(Owner(), 4)) anim = top->GetComponent<engine::AnimStateMachine>();
    // Read once here, so the UI must have stored the tracker before this component wakes.
    mRoleScript = UIControl::This()->GetDistance();
}

bool ControlTimeDoor::HandleMessage(std::string_view method, std::string_view /*argument*/) {
    if (method != "GoSky") return false;
    GoSky();
    return true;
}

void ControlTimeDoor::GoSky() {
    ++entries_;
    if (anim) {
        if (!anim->Enabled()) anim->SetEnabled(true);
        anim->SetTrigger("LandToSky");
    }
    // Opened before the routine starts its wait; HideLand turns the trigger off again after 0.45
    // s.
    if (colObj) colObj->SetIsTrigger(true);
    if (RadishObj) RadishObj->SetActive(true);
    // The sky root may have been out of sight since the scene was made: find its timer now.
    if (!mSkyToLand && RadishObj) mSkyToLand = RadishObj->GetComponent<SkyToLand>();
    if (mSkyToLand) {
        mSkyToLand->updateNews();
        mSkyToLand->startSkyToLand();
    }
    if (mRoleScript) mRoleScript->SetMbRadish(false);
    StartRoutine(HideLand(), "HideLand");
}

engine::Routine ControlTimeDoor::HideLand() {
    co_await engine::Seconds{kPassThrough};
    // The land stays active during the wait, so it does not vanish while the rabbit is still
    // passing through.
    if (LandObj) LandObj->SetActive(false);
    if (colObj) colObj->SetIsTrigger(false);
}
