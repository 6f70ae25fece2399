/*
 * One vertical velocity drives the rabbit: a tap sets it and each frame wears it down to the sink
 * speed. Trigger contacts become calls on the shark, the creatures and the scroller. Flags gate
 * both: mGamePlay lets Swim run, mbSuspend lets ordinary contacts through while true, mbFishMove
 * keeps fish hits from overlapping, and mbLimit permits motion. SuspendCollider and recoverRabbit
 * enclose the carry out of the water.
 */
#include "runner/water/water_rabbit_character.h"

#include "engine/core/engine.h"
#include "engine/physics2d/collider_2d.h"
#include "runner/land/game_play_control.h"
#include "runner/land/radish.h"
#include "runner/land/runner_input.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "runner/water/over_water_move.h"
#include "runner/water/sea_creatures.h"
#include "runner/water/shark_script.h"
#include "util/public_function.h"

void WaterRabbitCharacter::Awake() {
    mTrans = GetTransform();
    if (engine::SceneObject* figure = Owner()->FindChild("wRabbit"))
        mAnim = figure->GetComponent<engine::AnimStateMachine>();
    if (engine::SceneObject* shake = Owner()->Parent()) mShakeAnim = shake->GetComponent<engine::AnimStateMachine>();
    if (GamePlayControl* game = GamePlayControl::This())
        mWaterControlScript = dynamic_cast<OverWaterMove*>(game->mWaterOver.Get());
    // Without a run controller the scroller is the one on the section root above the shake.
    if (!mWaterControlScript) {
        if (engine::SceneObject* root = runner::Ancestor(Owner(), 2))
            mWaterControlScript = root->GetComponent<OverWaterMove>();
    }
    if (mWaterControlScript) mSceneTran = mWaterControlScript->GetTransform()->Find("SandPanel/SandMove");
    if (runner::Ancestor(Owner(), 2))
        mSharkScript = PublicFunction::GetComponentByInt<SharkScript>(Owner(), 2, "AnimalPanel/MoveAnimal/Shark");
    initialise();
}

void WaterRabbitCharacter::initialise() {
    mfVelocity = kSink;
    mGamePlay = true;
    mbFish = false;
    mbLimit = true;
    mbSuspend = true;
    mbFishMove = true;
    mbSwim = false;
    updateRabbitNews();
}

void WaterRabbitCharacter::updateRabbitNews() {
    // The stroke speed is the second rabbit parameter plus one, so a parameter of 2 gives 3.
    // Without a skills object the former speed stays.
    if (SkillsToControl* skills = SkillsToControl::This()) mfSpeed = (*skills->GetRabbitParameter())[1] + 1;
}

void WaterRabbitCharacter::SuspendCollider() {
    mGamePlay = false;
    // The flag reads the other way round from its name: false is the suspended state, in which
    // OnTriggerEnter2D heeds only "Water".
    mbSuspend = false;
    mbFishMove = false;
}

// Unlike initialise, this leaves the velocity, mbFish and mbSwim as they stood and does not reread
// the skills.
void WaterRabbitCharacter::recoverRabbit() {
    mbFishMove = true;
    mGamePlay = true;
    mbLimit = true;
    mbSuspend = true;
}

void WaterRabbitCharacter::Update() {
    if (mGamePlay) Swim(engine::Engine::Get().DeltaTime());
}

void WaterRabbitCharacter::Swim(float dt) {
    // A new stroke must wait until the last one has stopped rising. From a speed of 2, at 0.1 per
    // frame, that takes about 20 frames, and taps made meanwhile have no effect here.
    if (RunnerInput::Tap() && mfVelocity < 0.01f && !mbFish) {
        // Frees a rabbit resting on the seabed, where the floor test below has switched motion
        // off.
        mbLimit = true;
        mfVelocity = mfSpeed;
        mbSwim = true;
        Bool("FeetMove", true);
    }
    // The slow-down is per frame, not per second: the stroke's shape follows the frame rate.
    if (mfVelocity > kSink) {
        // Nothing clamps the result, so the final sink speed can lie up to 0.1 below kSink.
        mfVelocity -= 0.1f;
        if (mfVelocity <= kFeetSwim && mbSwim) {
            mbSwim = false;
            // FeetSwim is a pulse of one frame: mbSwim is now false, so the next frame, still
            // above kSink, takes the other branch and clears it.
            Bool("FeetSwim", true);
            Bool("FeetMove", false);
        } else {
            Bool("FeetSwim", false);
        }
    }
    if (mbLimit) runner::MoveAlongOwnAxes(mTrans.Get(), {0, mfVelocity * dt, 0});
    const float y = mTrans ? mTrans->LocalPosition().y : 0;
    // The test follows the move, so the rabbit comes to rest at or slightly below kFloor. It then
    // stays there until a tap, initialise or recoverRabbit sets mbLimit.
    if (y <= kFloor) {
        mbFish = false;
        mbLimit = false;
    } else if (y >= kCeiling) {
        // Only new strokes are blocked; one already under way carries the rabbit on past the
        // ceiling until its speed is spent.
        mbFish = true;
    } else {
        mbFish = false;
    }
}

void WaterRabbitCharacter::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other) return;
    engine::SceneObject* o = other->Owner();
    const std::string& tag = o->Tag();
    SharkScript* shark = mSharkScript.Get();
    if (!mbSuspend) {
        // Carried out of the water: only the way out counts.
        if (tag == "Water") {
            if (shark) shark->WaterToLandRabbit();
            // Setting the flag at once keeps a second "Water" contact from starting the handover
            // again. Motion stays off until recoverRabbit.
            mbSuspend = true;
        }
        return;
    }
    msTag = o;
    if (tag == "Fish") {
        if (!mbFishMove) return;
        if (shark) shark->SharkSpeedUp();
        StartRoutine(FishHit(o), "FishHit");
    } else if (tag == "Radish") {
        if (auto* radish = o->GetComponent<Radish>()) radish->EatRadish();
    } else if (tag == "Alga") {
        if (shark) shark->SharkSpeedUp();
        // Ends the block on fish contacts even if a FishHit is still waiting, while algaCollider
        // makes the shark itself ignore fish.
        mbFishMove = true;
        if (shark) shark->algaCollider();
        if (auto* alga = o->GetComponent<AlgaScript>()) alga->PlayAnim(shark);
    } else if (tag == "Octopus") {
        Bool("FeetMove", false);
        if (shark) shark->SharkSpeedUp();
        if (auto* octopus = o->GetComponent<OctopusScript>()) octopus->PlayOctAnim();
    } else if (tag == "Tortoise") {
        Bool("FeetMove", false);
        if (shark) shark->StartCutSpeed();
        if (auto* tortoise = o->GetComponent<TortoiseScript>()) tortoise->RushAnim();
    }
}

// The fish is held by a Ref because it may be destroyed during the wait; it is tested again before
// it is given back to its parent.
engine::Routine WaterRabbitCharacter::FishHit(engine::Ref<engine::SceneObject> fish) {
    mbFishMove = false;
    mbFish = true;
    // The parent must be read before the move to the seabed, or the fish could not be returned to
    // it.
    engine::Ref<engine::Transform> home = fish->GetTransform()->Parent();
    // The fish scrolls away with the seabed while the rabbit is dizzy.
    if (mSceneTran) fish->GetTransform()->SetParent(mSceneTran.Get(), true);
    if (auto* fishAnim = fish->GetComponent<engine::AnimStateMachine>()) fishAnim->SetTrigger("Fish");
    Trigger("HitDizzy");
    // The shake animation is started and frozen through its playback speed, 1 during the dizzy
    // spell and 0 after it.
    if (mShakeAnim) mShakeAnim->SetSpeed(1);
    if (mWaterControlScript) mWaterControlScript->SpeedReduction(0.9f);
    co_await engine::Seconds{0.6f};
    mbFishMove = true;
    if (mShakeAnim) mShakeAnim->SetSpeed(0);
    if (fish && home) fish->GetTransform()->SetParent(home.Get(), true);
    if (mWaterControlScript) mWaterControlScript->recoverSpeed();
    Trigger("SwimFish");
    mbFish = false;
}

void WaterRabbitCharacter::Bool(const char* name, bool v) {
    if (mAnim) mAnim->SetBool(name, v);
}

void WaterRabbitCharacter::Trigger(const char* name) {
    if (mAnim) mAnim->SetTrigger(name);
}
