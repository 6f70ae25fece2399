/*
 * Plays the encounters with alga, octopus and tortoise, each as a trigger method that starts a
 * timed routine. The method changes the water scroller's speed or leaves that to its routine, and
 * the routine later calls recoverSpeed, which starts the ramp back to cruise. The alga and the
 * tortoise also hide the swimming rabbit meanwhile. Links to the scroller are found at creation or
 * first enabling, and a missing one just skips its step.
 */
#include "runner/water/sea_creatures.h"

#include "engine/core/engine.h"
#include "runner/land/game_play_control.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "runner/water/over_water_move.h"
#include "runner/water/shark_script.h"
#include "util/public_function.h"

// --- alga ------------------------------------------------------------------------------------

void AlgaScript::Awake() {
    mAnim = GetComponent<engine::AnimStateMachine>();
    // The water root is found by depth, five levels up, so moving the alga in the hierarchy breaks
    // the link to both scroller and rabbit.
    if (engine::SceneObject* root = runner::Ancestor(Owner(), 5)) {
        mWaterMove = root->GetComponent<OverWaterMove>();
        if (mWaterMove) mWaterRabbit = root->FindChild("ShakeCamera/waterrabbit");
    }
}

void AlgaScript::PlayAnim(SharkScript* shark) {
    if (mAnim) mAnim->SetTrigger("Catch");
    if (mWaterMove) mWaterMove->suspendSpeed();
    // The rabbit's routines and contacts stop while it is caught.
    runner::Show(mWaterRabbit.Get(), false);
    StartRoutine(Release(shark), "Catch");
}

// The shark is held as a Ref so that it can be tested after the wait.
engine::Routine AlgaScript::Release(engine::Ref<SharkScript> shark) {
    co_await engine::Seconds{kCatch};
    if (shark) shark->startAlgaCollider();
    runner::Show(mWaterRabbit.Get(), true);
    if (mWaterMove) mWaterMove->recoverSpeed();
    co_await engine::Seconds{2.f};
}

// --- octopus ---------------------------------------------------------------------------------

void OctopusScript::Awake() {
    anim = GetComponent<engine::AnimStateMachine>();
    if (engine::SceneObject* root = engine::SceneObject::Find("WaterOverall"))
        mOverMove = root->GetComponent<OverWaterMove>();
    if (engine::SceneObject* figure = engine::SceneObject::Find("wRabbit"))
        mWaterRabbitAnim = figure->GetComponent<engine::AnimStateMachine>();
}

void OctopusScript::PlayOctAnim() {
    if (anim) anim->SetBool("Inkjet", true);
    mOctSpeed = -0.6f;
    StartRoutine(Ink(), "Ink");
}

// The slow-down to 0.5 begins half a second after the trigger and the recovery three seconds
// later, at about 3.5 s.
engine::Routine OctopusScript::Ink() {
    co_await engine::Seconds{0.5f};
    if (anim) anim->SetBool("Inkjet", false);
    if (mOverMove) mOverMove->SpeedReduction(0.5f);
    mOctSpeed = 0.1f;
    mbRun = false;
    if (mWaterRabbitAnim) mWaterRabbitAnim->SetTrigger("Ink");
    co_await engine::Seconds{3.f};
    if (mOverMove) mOverMove->recoverSpeed();
    if (mWaterRabbitAnim) mWaterRabbitAnim->SetTrigger("InkSwim");
}

// --- tortoise --------------------------------------------------------------------------------

void TortoiseScript::OnEnable() {
    // Later enablings skip the setup, so the rider is not hidden again and the links are kept.
    if (found_) return;
    found_ = true;
    if (engine::SceneObject* rider = Owner()->FindChild("g_Rabbit"))
        mSprite = rider->GetComponent<engine::SpriteRenderer>();
    if (mSprite) mSprite->SetEnabled(false);
    if (engine::SceneObject* carrier = runner::Ancestor(Owner(), 2)) mTortoise = carrier->GetTransform();
    if (engine::SceneObject* tors = Owner()->Parent()) {
        mTosAnim = tors->GetComponent<engine::AnimStateMachine>();
        if (mTosAnim) mTosAnim->SetSpeed(0);
    }
    mAnim = GetComponent<engine::AnimStateMachine>();
    if (GamePlayControl* game = GamePlayControl::This())
        mOverMove = dynamic_cast<OverWaterMove*>(game->mWaterOver.Get());
    updateTortoiseNews();
}

void TortoiseScript::updateTortoiseNews() {
    if (SkillsToControl* skills = SkillsToControl::This()) {
        // The list must exist and hold at least two values. Values of 3 and 2, for example, give a
        // ride of 8 seconds at factor 8.
        const auto life = skills->GetOneLife();
        SwimTime = (*life)[0] + 5;
        SwimSpeed = (*life)[1] + 6;
    }
}

void TortoiseScript::RushAnim() {
    // The mount shows the rider in place of the rabbit figure.
    if (mSprite && !mSprite->Enabled()) {
        mSprite->SetEnabled(true);
        if (auto* riderAnim = mSprite->GetComponent<engine::AnimStateMachine>()) riderAnim->SetTrigger("gAnim");
    }
    if (mOverMove) mOverMove->SpeedUp(SwimSpeed);
    if (mAnim) mAnim->SetTrigger("Rush");
    runner::Show(mgRabbit.Get(), false);
    if (mTosAnim) mTosAnim->SetSpeed(1);
    StartRoutine(Ride(), "Ride");
}

engine::Routine TortoiseScript::Ride() {
    co_await engine::Seconds{SwimTime};
    if (mSprite) {
        if (auto* riderAnim = mSprite->GetComponent<engine::AnimStateMachine>()) riderAnim->SetTrigger("fAnim");
    }
    runner::Show(mgRabbit.Get(), true);
    if (mAnim) mAnim->SetTrigger("Swim");
    if (mSprite) mSprite->SetEnabled(false);
    if (mTosAnim) mTosAnim->SetSpeed(0);
    // Recovery also sets the tortoise layer's speed to 2, so the animal drifts away for two
    // seconds before its carrier is switched off.
    if (mOverMove) mOverMove->recoverSpeed();
    co_await engine::Seconds{2.f};
    if (mTortoise) mTortoise->Owner()->SetActive(false);
}
