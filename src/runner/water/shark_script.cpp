/*
 * Each frame the shark eases toward the rabbit's depth and moves along by a rule that depends on
 * its local x, and close to the rabbit it rolls for a bite. A bite runs through the animation:
 * biteRabbit fires the trigger, startbite opens the window by setting mbDie, the belly sensor
 * calls SharkBite, and closeBite shuts the window. A landed bite suspends the rabbit, whose
 * contact with "Water" then calls WaterToLandRabbit. CloseSection finally resets shark and rabbit
 * before it switches the water section off.
 */
#include "runner/water/shark_script.h"

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics2d/collider_2d.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "runner/land/ui_control.h"
#include "runner/water/water_rabbit_character.h"

void SharkScript::OnEnable() {
    // The lookups and the start position are taken once, so enabling the shark again in mid-chase
    // does not overwrite the place CloseSection returns it to.
    if (found_) return;
    found_ = true;
    mTran = GetTransform();
    mAnim = GetComponent<engine::AnimStateMachine>();
    if (GamePlayControl* game = GamePlayControl::This())
        mwRabbitScript = dynamic_cast<WaterRabbitCharacter*>(game->mwRabbit.Get());
    if (mwRabbitScript) {
        mgWaterRabbit = mwRabbitScript->GetTransform();
        mWaterRabbitAnim = mwRabbitScript->Owner()->GetComponentInChildren<engine::AnimStateMachine>(true);
    }
    if (engine::SceneObject* top = runner::Ancestor(Owner(), 4))
        SceneOverallAnim = top->GetComponent<engine::AnimStateMachine>();
    mRoleScript = UIControl::This()->GetDistance();
    m3Shark = mTran->LocalPosition();
    // Later skill changes reach the shark only through another call of updateSharkNews, since this
    // one is not repeated on enabling.
    updateSharkNews();
}

void SharkScript::updateSharkNews() {
    if (SkillsToControl* skills = SkillsToControl::This()) {
        mfGrade = skills->GetFishDistance();
        mfSpeed = skills->GetSharkSpeed();
    }
}

void SharkScript::Update() {
    if (!mgWaterRabbit) return;
    const float dt = engine::Engine::Get().DeltaTime();
    const float rabbitY = mgWaterRabbit->LocalPosition().y;
    // The target keeps the shark's own x, so this step changes only height and depth. With the
    // rabbit 100 units off the wanted height and a frame of 0.02 s, the shark covers 2 units.
    m3Vec = {mTran->LocalPosition().x, rabbitY + kAbove, 0};
    mTran->SetLocalPosition(engine::Vector3::Lerp(mTran->LocalPosition(), m3Vec, dt));
    const float x = mTran->LocalPosition().x;
    if (x < kFar) {
        runner::MoveAlongOwnAxes(mTran.Get(), {mfSpeed * dt, 0, 0});
    } else if (x > kFar && x < kNear) {
        runner::MoveAlongOwnAxes(mTran.Get(), {mSharkSpeed * dt, 0, 0});
        // The burst fades per frame, not per second: 0.45 falls to 0.35, 0.25 and 0.15, then drops
        // to a creep of 0.03 that lasts until SharkSpeedUp sets mfGrade again.
        mSharkSpeed = mSharkSpeed > 0.2f ? mSharkSpeed - 0.1f : 0.03f;
    } else if (x >= kNear) {
        // The cast drops the fraction, so a height of 60.9 counts as 60 and may bite, while 39.9
        // counts as 39 and may not.
        miShark = static_cast<int>(mTran->LocalPosition().y - rabbitY);
        miRandom = engine::Random::Range(1, 5);
        if (miShark >= kBiteLow && miShark <= kBiteHigh && miRandom == 4) biteRabbit();
    }
}

void SharkScript::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || !other->Owner()->CompareTag("Fish") || !mbAlga) return;
    // One fish is taken per bite: further fish are ignored until closeBite or startAlgaCollider
    // sets mbAlga again. The fish stays visible until startbite hides it.
    mbAlga = false;
    mDieFish = other->Owner()->GetComponent<engine::SpriteRenderer>();
    biteRabbit();
}

// The bite animation's events.
bool SharkScript::HandleMessage(std::string_view method, std::string_view /*argument*/) {
    if (method == "startbite") {
        startbite();
    } else if (method == "closeBite") {
        closeBite();
    } else {
        return false;
    }
    return true;
}

void SharkScript::biteRabbit() {
    // Counts bites drawn, whether or not the belly sensor lands them.
    ++bites_;
    if (mAnim) mAnim->SetTrigger("BiteRabbit");
}

void SharkScript::startbite() {
    mbDie = true;
    if (mDieFish) {
        mDieFish->SetEnabled(false);
        // Clearing the reference keeps a later bite that caught no fish from acting on this one
        // again.
        mDieFish.Reset();
    }
}

void SharkScript::closeBite() {
    mbAlga = true;
    mbDie = false;
}

void SharkScript::SharkBite() {
    if (!mbDie) return;
    // The sensor calls this repeatedly while the bodies overlap, so the window is closed first and
    // a bite lands once.
    mbDie = false;
    if (mgWaterRabbit) {
        // The position is read before the parent changes, because local coordinates depend on the
        // parent. WaterToLandRabbit passes it on to the land rabbit.
        RabbitTran = mgWaterRabbit->LocalPosition();
        if (SceneOverallAnim && SceneOverallAnim->Owner()->Parent())
            mgWaterRabbit->SetParent(SceneOverallAnim->Owner()->Parent()->GetTransform(), true);
    }
    if (mRoleScript) mRoleScript->SetMbDistance(true);
    if (SceneOverallAnim) {
        SceneOverallAnim->SetEnabled(true);
        SceneOverallAnim->SetTrigger("WaterToLand");
        runner::ClearRequest(SceneOverallAnim.Get(), "LandToWater");
    }
    if (mWaterRabbitAnim) mWaterRabbitAnim->SetTrigger("Bite");
    if (mgLandOverall) {
        if (auto* ground = mgLandOverall->GetComponent<OverGroundMove>()) ground->initialiseWater();
        mgLandOverall->SetActive(true);
    }
    if (mwRabbitScript) mwRabbitScript->SuspendCollider();
}

void SharkScript::WaterToLandRabbit() {
    if (mgLandRabbit) {
        mgLandRabbit->Owner()->SetActive(true);
        mgLandRabbit->initialiseWaterToLandRabbit(RabbitTran);
    }
    if (mgWaterRabbit) mgWaterRabbit->Owner()->SetActive(false);
    StartRoutine(CloseSection(), "CloseSection");
}

engine::Routine SharkScript::CloseSection() {
    co_await engine::Seconds{1.f};
    mSharkSpeed = 0.1f;
    if (mgLandOverall) {
        if (auto* ground = mgLandOverall->GetComponent<OverGroundMove>()) ground->dieInitialise();
    }
    mTran->SetLocalPosition(m3Shark);
    if (mwRabbitScript) mwRabbitScript->recoverRabbit();
    if (mgWaterOverall) mgWaterOverall->SetActive(false);
}

void SharkScript::StartCutSpeed() {
    InvokeRepeating("CutSpeed", 0.02f, 0.02f, [this] { CutSpeed(); });
    StartRoutine(EndCut(), "EndCut");
}

void SharkScript::CutSpeed() {
    // The repeating call cancels itself here, on the first tick that finds cutSpeed false.
    if (!cutSpeed) {
        CancelInvoke("CutSpeed");
        return;
    }
    runner::MoveAlongOwnAxes(mTran.Get(), {-1.f * engine::Engine::Get().DeltaTime(), 0, 0});
}

engine::Routine SharkScript::EndCut() {
    co_await engine::Seconds{3.f};
    cutSpeed = false;
}

// Stay is used rather than enter because the window can open while shark and belly already
// overlap, when no new enter contact would come.
void TummyCollder::OnTriggerStay2D(engine::Collider2D* other) {
    if (!other || !other->Owner()->CompareTag("Shark")) return;
    msTag = other->Owner();
    if (auto* shark = other->Owner()->GetComponent<SharkScript>()) shark->SharkBite();
}
