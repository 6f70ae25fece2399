/*
 * Counts the stay in the sky and runs the landing at its end. startSkyToLand starts a repeating
 * call of Timer, which adds up mFTime until it reaches RainbowTime, then calls SkyToland and stops
 * the repetition. SkyToland wakes the land side first and leaves hiding the sky to the HideSky
 * routine. The flag mbTime links them: Timer clears it at the landing and HideSky sets it again
 * for the next stay.
 */
#include "runner/sky/sky_to_land.h"

#include "runner/land/game_play_control.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "runner/land/ui_control.h"

void SkyToLand::Awake() {
    mbTime = true;
    Find();
    updateNews();
}

void SkyToLand::Start() { Find(); }

// The run controller may come after the sky root in the scene: what it holds is taken again
// when the component starts.
void SkyToLand::Find() {
    if (engine::SceneObject* parent = Owner()->Parent()) {
        if (!SceneAnim) SceneAnim = parent->GetComponent<engine::AnimStateMachine>();
    }
    // The UI controller must exist by now, as it is used unchecked; the run controller may still
    // be absent. Links already filled are kept.
    UIControl* ui = UIControl::This();
    if (!mRoleScript) mRoleScript = ui->GetDistance();
    if (!mRadishControl) mRadishControl = ui->GetRadish();
    if (!mRabbitScript) {
        if (GamePlayControl* game = GamePlayControl::This()) mRabbitScript = game->mRabbit;
    }
}

void SkyToLand::updateNews() {
    if (SkillsToControl* skills = SkillsToControl::This()) RainbowTime = skills->GetMeetTheRainbow();
}

void SkyToLand::startSkyToLand() {
    ticks_ = 0;
    // Cancelling first keeps a second start from leaving two repeating timers, which would make
    // the stay run twice as fast.
    CancelInvoke("Timer");
    InvokeRepeating("Timer", kTick, kTick, [this] { Timer(); });
}

void SkyToLand::Timer() {
    if (!mbTime) return;
    ++ticks_;
    mFTime += kStep;
    // With the default RainbowTime of 1.2 and steps of 0.01 this takes about 120 ticks, or about
    // 24 seconds at 0.2 s each.
    if (mFTime >= RainbowTime) {
        SkyToland();
        mbTime = false;
        mFTime = 0;
        CancelInvoke("Timer");
    }
}

void SkyToLand::SkyToland() {
    ++landings_;
    if (mRadishControl) mRadishControl->StartUIButton();
    if (mRabbitScript) mRabbitScript->JumpRabbit();
    if (SceneAnim) {
        SceneAnim->SetTrigger("SkyToLand");
        runner::ClearRequest(SceneAnim.Get(), "LandToSky");
    }
    if (landObj) landObj->SetActive(true);
    if (mRoleScript) mRoleScript->SetMbRadish(true);
    if (collider2dObj) collider2dObj->SetIsTrigger(true);
    StartRoutine(HideSky(), "HideSky");
}

engine::Routine SkyToLand::HideSky() {
    co_await engine::Seconds{kHideAfter};
    mbTime = true;
    Owner()->SetActive(false);
}
