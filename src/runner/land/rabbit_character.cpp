/*
 * Runs the land rabbit as a set of flags that are turned into forces, drag and animation
 * parameters. Update works out mbGround and mbDrop, then hands over to RunStep for the living
 * rabbit or DeathStep for the dying one; while a flight holds mFit, both are skipped. Controls
 * notes a tap and LateUpdate turns it into the jump. Spins and flights work together with
 * OverGroundMove: SpinStep starts its speed burst, and the end of that burst calls
 * CloseRabbitRotate back.
 */
#include "runner/land/rabbit_character.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_sensors.h"
#include "runner/land/radish_control.h"
#include "runner/land/runner_input.h"
#include "runner/land/runner_space.h"
#include "runner/land/skills_to_control.h"
#include "runner/land/ui_control.h"
#include "util/public_function.h"

namespace {
engine::Vector2 XY(engine::Vector3 v) { return {v.x, v.y}; }
}  // namespace

void RabbitCharacter::Awake() {
    engine::SceneObject* self = Owner();
    if (!mCamera) mCamera = engine::Camera::Main();
    if (mCamera) mSkillsScript = mCamera->GetComponent<SkillsToControl>();
    if (!mSkillsScript) mSkillsScript = SkillsToControl::This();
    if (engine::SceneObject* up = runner::Ancestor(self, 2)) msSceneScript = up->GetComponent<GamePlayControl>();
    if (!msSceneScript) msSceneScript = GamePlayControl::This();
    mRadishControlScript = UIControl::This()->GetRadish();
    if (engine::SceneObject* parent = self->Parent())
        mOvergroundScript = PublicFunction::GetComponentByLocalPath<OverGroundMove>(parent, "SceneOverall/LandOverall");
    moRabbit = self->FindChild("RabbitCollider");
    if (moRabbit) mRabbitCollider = moRabbit->GetComponent<RabbitCollider>();
    moDie = self->FindChild("DieCollider");
    if (moDie) mDieCollider = moDie->GetComponent<DieCollider>();
    moRotate = self->FindChild("RotateCollider");
    runner::Show(moRotate.Get(), false);
    mRabbit = self->FindChild("Rabbit");
    if (mRabbit) {
        mAnim = mRabbit->GetComponent<engine::AnimStateMachine>();
        if (engine::SceneObject* pickup = mRabbit->FindChild("RadishCollider"))
            mRadishCollider = pickup->GetComponent<RadishCollider>();
        runner::Show(mRabbit->FindChild("FitCollider"), false);
    }
    mTrans = GetTransform();
    mRigid = GetComponent<engine::RigidBody2D>();
    mv2Rotate = {0, 85};
    // Ground is whatever lies on the NGUI layer. The Rotate layer is tested against the pointer's
    // position to start a spin.
    miColliderLayer = engine::Layers::GetMask({"NGUI"});
    miRotate = engine::Layers::GetMask({"Rotate"});
    engine::Input::SetMultiTouchEnabled(false);  // only the first finger counts
    // Comes last because it uses the transform, body, colliders and skills found above.
    initialise();
}

void RabbitCharacter::initialise() {
    // Read before the move to y -200 below, so a rabbit that stood higher counts as falling in the
    // next Update: from -150 the difference is 50.
    mfDropdetection = mTrans->LocalPosition().y;
    mbDie = mbDieTag = mbSan = mFit = false;
    mbFly = true;
    mbFirst = true;
    mbJump = mbPanda = false;
    mfHeight = 0;
    mbRotate = mbRotateSwitch = mbRotateJump = mbJumpSwitch = false;
    // At creation the figure (a child) has not started its machine yet; it starts in "Run".
    if (mAnim && mAnim->HasParameter("Run")) Trigger("Run");
    mTrans->SetLocalPosition(runner::WithXY(mTrans->LocalPosition(), -100, -200));
    if (mRabbit)
        mRabbit->GetTransform()->SetLocalPosition(runner::WithXY(mRabbit->GetTransform()->LocalPosition(), 0, 0));
    if (mRabbitCollider) mRabbitCollider->initialiseDie();
    if (mDieCollider) mDieCollider->initialiseDie();
    if (mRadishCollider) mRadishCollider->initialiseDie();
    Owner()->SetActive(true);
    SetKinematic(false);
    updateRabbitNews();
}

// Needs a new call after the skills change, since the results are stored here. A jump parameter of
// 1.2 gives a force of 216 for a tap and 252 for a bounce. Without a skills object the earlier
// values stay.
void RabbitCharacter::updateRabbitNews() {
    if (!mSkillsScript) return;
    const float jump = (*mSkillsScript->GetRabbitParameter())[1];
    mfButterfly = mSkillsScript->GetButterflySpeed();
    mv2Bounding = {0, jump * 210};
    mfFly = mSkillsScript->GetRabbitFly() * 10;
    mv2Force = {0, jump * 180};
}

void RabbitCharacter::Update() {
    // In flight neither taps nor deaths are handled. The ground flag is still refreshed, with a
    // line of zero length that tests a single point.
    if (mFit) {
        const engine::Vector2 at = XY(mTrans->Position());
        mbGround = engine::Physics2D::Linecast(at, at, miColliderLayer).collider != nullptr;
        return;
    }
    mbDrop = false;
    mbGround = false;
    if (mGroundTransform.size() >= 2 && mGroundTransform[0] && mGroundTransform[1]) {
        mbGround = engine::Physics2D::Linecast(XY(mGroundTransform[0]->Position()), XY(mGroundTransform[1]->Position()),
                                               miColliderLayer)
                       .collider != nullptr;
    }
    // Falling means strictly lower than the recorded height, so staying level is no fall. From
    // -150 to -152 the difference is 2 and mbDrop is set.
    if (mfDropdetection - mTrans->LocalPosition().y > 0) {
        Bool("Jump", false);
        mbDrop = true;
    }
    if (mbDieTag) {
        DeathStep();
    } else {
        RunStep();
    }
    // TakeOff hid this collider for the jump; a fall below y -180 brings it back while the rabbit
    // is still off the ground.
    if (!mbGround && mbDrop && mTrans->LocalPosition().y < -180) runner::Show(moRabbit.Get(), true);
    // Covers a rabbit that stands on the ground but is still shown flying, without a falling frame
    // that Controls could treat as a landing.
    if (mbGround && !mbDieTag && !mbDrop && FirstLayerIn("Fly") && mAnim) mAnim->Play("Run", 0);
}

// The flag is cleared as the jump is made, so one tap gives one push.
void RabbitCharacter::LateUpdate() {
    if (!mbJumpSwitch) return;
    Bool("Jump", true);
    mbJumpSwitch = false;
    TakeOff(mv2Force);
}

// Shared start of tap jumps, spin hops and bounces. mbFirst lets the next touchdown count as a
// landing, and mbJump keeps Controls from showing the fall as a run off an edge.
void RabbitCharacter::TakeOff(engine::Vector2 force) {
    mbFirst = true;
    mbJump = true;
    runner::Show(moRabbit.Get(), false);
    if (mRigid) mRigid->AddForce(force);
}

void RabbitCharacter::RunStep() {
    if (RunnerInput::Held()) {
        const engine::Camera* cam = mCamera ? mCamera.Get() : engine::Camera::Main();
        if (cam) {
            const engine::Vector2 screen = RunnerInput::Position();
            const engine::Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
            // The switch is used up here, so a finger that stays down starts one spin per arming
            // through setRotateSwitch.
            if (OnLayer(XY(world), miRotate) && mbRotateSwitch) {
                mbRotate = true;
                mbRotateSwitch = false;
                runner::Show(moDie.Get(), false);
                if (mRadishControlScript) mRadishControlScript->initialiseRadish();
            }
        }
    }
    // A spin begun on the ground has three stages: a small hop with mv2Rotate, a wait while
    // rising, and SpinStep once the rabbit falls. Begun in the air it reaches SpinStep at once,
    // because mbRotateJump is still false.
    if (!mbRotate) {
        Controls();
    } else if (!mbGround) {
        // A rising rabbit whose spin already ran waits for its fall.
        if (mbDrop || !mbRotateJump) SpinStep();
    } else if (!mbRotateJump) {
        Bool("Jump", true);
        TakeOff(mv2Rotate);
        mbRotateJump = true;
    }
    mfDropdetection = mTrans->LocalPosition().y;
}

void RabbitCharacter::Controls() {
    if (mbGround) {
        // A landing needs a fall and mbFirst, which is cleared here, so it is handled once per
        // time in the air. The return below keeps a tap in the same frame from starting a jump.
        if (mbFirst && mbDrop) {
            mbFly = true;
            mbFirst = mbJump = false;
            runner::Show(moRabbit.Get(), true);
            runner::Show(moDie.Get(), false);
            if (mbSan) {
                mbSan = false;
                SetDrag(0);
                Float("DropGlide", 0);
                mfHeight = 0;
            }
            Landing();
            return;
        }
        Bool("Run1", false);
        Bool("Run2", false);
        Bool("Fly", false);
        if (RunnerInput::Tap() && !mbPanda) {
            mbJumpSwitch = true;
            runner::Show(moDie.Get(), true);
        }
        return;
    }
    if (!mbDrop) {
        Bool("Run1", false);
        Bool("Run2", false);
        runner::Show(moRabbit.Get(), false);
        return;
    }
    mbFirst = true;
    // The rabbit ran off an edge, as mbJump is false. Clearing mbFly keeps this from repeating
    // until a landing sets it again.
    if (mbFly && !mbJump) {
        runner::Show(moRabbit.Get(), false);
        Bool("Fly", true);
        mbFly = false;
    }
    // Zero stands for no height taken yet, so the first falling frame fixes where the fall is
    // measured from.
    if (mfHeight == 0) mfHeight = mTrans->Position().y;
    if (RunnerInput::Fire1()) {
        mbSan = true;
        SetDrag(mfFly);
        Float("DropGlide", 1);
    } else {
        // Letting go of a glide restarts the measure at the present height, so the distance glided
        // does not count towards a hard landing.
        if (mbSan) {
            mbSan = false;
            mfHeight = mTrans->Position().y;
        }
        SetDrag(0);
        Float("DropGlide", 0);
    }
}

void RabbitCharacter::Landing() {
    // A fall of 1 unit gives 10 and sets Run2; a fall of 0.5 gives 5 and sets Run1.
    if ((mfHeight - mTrans->Position().y) * 10 > 8) {
        Bool("Run2", true);
    } else {
        Bool("Run1", true);
    }
    mfHeight = 0;
}

// Can run on several frames of one fall, since RunStep calls it while mbDrop holds. It sets no
// timer of its own: the burst started here lasts one second, and its end closes the spin.
void RabbitCharacter::SpinStep() {
    Bool("Rotate_Fly", false);
    SetDrag(50);
    Trigger("Rotate");
    mbRotateJump = true;
    runner::Show(moRotate.Get(), true);
    if (mOvergroundScript) mOvergroundScript->SpeedUp(6);
}

void RabbitCharacter::CloseRabbitRotate() {
    mbRotate = mbRotateJump = false;
    SetDrag(0);
    SetKinematic(false);
    Bool("Rotate_Fly", true);
    runner::Show(moRotate.Get(), false);
}

// With mbDie set the rabbit tumbles, and the run is ended from here once it is down. Otherwise
// RabbitDeath2 or RabbitDeath3 has already ended the run and the rabbit just sinks. mbRotate has
// another meaning here: it marks that the death animation has begun, so the airborne steps do not
// start it again.
void RabbitCharacter::DeathStep() {
    if (mbDie) {
        SetDrag(0);
        if (mbGround && mbDrop) {
            if (FirstLayerIn("Fly")) {
                Trigger("Die1");
                Float("DieAct", 0);
                mbRotate = true;
                if (mRigid) mRigid->AddForce(mv2Rotate);
            } else {
                Float("DieAct", 1);
                if (mRabbit) mRabbit->GetTransform()->SetLocalPosition({0, -30, 0});
                runner::Show(moRabbit.Get(), true);
                if (msSceneScript) msSceneScript->shutSceneRun(2);
                mbRotate = false;
            }
        } else if (!mbGround && mbDrop) {
            if (!mbRotate) {
                if (mRigid) mRigid->AddForce(mv2Bounding);
                Trigger("Die1");
                Float("DieAct", 0);
                mbRotate = true;
            }
        } else if (!mbRotate) {
            mbRotate = true;
            Trigger("Die1");
            Float("DieAct", 0);
        }
    } else {
        // Off the ground the rabbit sinks one unit per second; on the ground the component
        // switches itself off, which ends these steps.
        if (mbGround) {
            SetEnabled(false);
        } else {
            runner::MoveAlongOwnAxes(mTrans.Get(), {0, -engine::Engine::Get().DeltaTime(), 0});
        }
        if (!FirstLayerIn("Die02")) Trigger("Die2");
    }
    // The height last recorded stays: while dying, falling means lower than where death came.
}

// Called at the end of OverGroundMove::reviveRabbit, after the pieces have been swapped. Clearing
// mbDieTag is what returns Update to RunStep.
void RabbitCharacter::reviveRabbit() {
    Trigger("Run");
    mbDie = mbDieTag = false;
    if (mRabbitCollider) mRabbitCollider->initialiseDie();
    if (mDieCollider) mDieCollider->initialiseDie();
    if (mRadishCollider) mRadishCollider->initialiseDie();
    if (mRabbit)
        mRabbit->GetTransform()->SetLocalPosition(runner::WithXY(mRabbit->GetTransform()->LocalPosition(), 0, 0));
    mTrans->SetLocalPosition(runner::WithXY(mTrans->LocalPosition(), -200, -100));
}

// Marks the death without reporting it, because DeathStep tells the scene later. RabbitDeath2 and
// RabbitDeath3 report at once, with 2 and 1.
void RabbitCharacter::RabbitDeath1() {
    mbDie = true;
    mbDieTag = true;
    runner::Show(moDie.Get(), false);
}

void RabbitCharacter::RabbitDeath2() {
    mbDieTag = true;
    Trigger("Die2");
    if (msSceneScript) msSceneScript->shutSceneRun(2);
}

void RabbitCharacter::RabbitDeath3() {
    mbDieTag = true;
    Trigger("Die3");
    if (msSceneScript) msSceneScript->shutSceneRun(1);
}

void RabbitCharacter::startBoundingBed() {
    Bool("Run1", false);
    Bool("Run2", false);
    Trigger("Tram_Jump");
    mbFly = false;
    TakeOff(mv2Bounding);
}

void RabbitCharacter::JumpRabbit() {
    Trigger("Tram_Jump");
    TakeOff(mv2Bounding);
}

void RabbitCharacter::initialiseWaterToLandRabbit(engine::Vector3 location) {
    if (mRadishControlScript) mRadishControlScript->StartUIButton();
    Trigger("Tram_Jump");
    mTrans->SetLocalPosition(location);
    TakeOff(mv2Force);
}

void RabbitCharacter::startPanda(engine::Transform* panda) {
    if (!panda) return;
    // While this is set Controls ignores taps, so the rabbit cannot jump during the ride.
    mbPanda = true;
    Trigger("Panda");
    panda->Owner()->SetActive(false);
    StartRoutine(PandaRide(panda), "Panda");
}

// The Ref is passed by value so that it lives across the waits, and it is tested after them
// because the panda may be gone by then. The 0.3 taken off the speed is given back after one
// second; two seconds later the panda returns to its starting x.
engine::Routine RabbitCharacter::PandaRide(engine::Ref<engine::Transform> panda) {
    engine::Ref<engine::Transform> home = panda->Parent();
    const engine::Vector3 spot{panda->LocalPosition().x, -203, panda->LocalPosition().z};
    panda->SetParent(mTrans.Get(), true);
    if (mOvergroundScript) mOvergroundScript->mfSpeed -= 0.3f;
    co_await engine::Seconds{1.f};
    if (mOvergroundScript) mOvergroundScript->AddSpeed(0.3f);
    Trigger("Panda_Run");
    if (panda) {
        panda->SetParent(home.Get(), true);
        panda->SetLocalPosition(runner::WithXY(panda->LocalPosition(), panda->LocalPosition().x, -203));
        panda->Owner()->SetActive(true);
    }
    mbPanda = false;
    co_await engine::Seconds{2.f};
    if (panda) panda->SetLocalPosition(spot);
}

void RabbitCharacter::StartButterfly(engine::Transform* butterfly) {
    mbJump = true;
    Bool("Rotate_Fly", false);
    SetDrag(4);
    if (mRadishControlScript) mRadishControlScript->runRunway();
    if (mRadishCollider) mRadishCollider->RunwayToWater();
    if (butterfly) butterfly->Owner()->SetActive(false);
    runner::Show(moDie.Get(), false);
    if (mOvergroundScript) mOvergroundScript->initialiseLand();
    Trigger("butterfly");
    // FlightEnd takes mfButterfly off again, so the value must stay the same for the whole flight.
    if (mOvergroundScript) mOvergroundScript->mfSpeed += mfButterfly;
    mFit = true;
    // The flight sensor is armed with the flight, so an obstacle met in flight ends it.
    for (FitControl* fit : Owner()->GetComponentsInChildren<FitControl>(true)) fit->initialize();
}

// Calls SpinStep directly because RunStep does not run while mFit is set. The body is made
// kinematic so that gravity does not pull the rabbit down during the throw.
void RabbitCharacter::ThrowRabbit() {
    mbJump = false;
    SetDrag(0);
    SetKinematic(true);
    mbDrop = true;
    mbRotateJump = false;
    SpinStep();
    if (mOvergroundScript) mOvergroundScript->FlyToRun();
    Trigger("butterfly_Fly");
    StartRoutine(ThrowOut(), "ThrowRabbit");
}

engine::Routine RabbitCharacter::ThrowOut() {
    // Outlasts the one-second burst begun by SpinStep. Burst writes back the speed it saved, so if
    // FlightEnd came first its reduction would be overwritten.
    co_await engine::Seconds{1.2f};
    FlightEnd();
}

void RabbitCharacter::WaterToRunway() { StartRoutine(WaterOut(), "WaterToRunway"); }

engine::Routine RabbitCharacter::WaterOut() {
    mbJump = false;
    Trigger("Tram_Jump");
    if (mRigid) mRigid->AddForce({0, 500});
    // The upward push needs this time to act, since a kinematic body no longer answers to forces.
    co_await engine::Seconds{0.3f};
    SetDrag(0);
    SetKinematic(true);
    mbDrop = true;
    mbRotateJump = false;
    SpinStep();
    if (mOvergroundScript) mOvergroundScript->FlyToRun();
    Trigger("Rotate");
    co_await engine::Seconds{1.2f};
    FlightEnd();
}

// Shared end of the throw and of the way out of the water. Clearing mFit lets Update run its
// normal steps again.
void RabbitCharacter::FlightEnd() {
    SetKinematic(false);
    Bool("Rotate_Fly", true);
    if (mOvergroundScript) mOvergroundScript->AddSpeed(-mfButterfly);
    if (mRadishControlScript) mRadishControlScript->StartUIButton();
    if (mRadishCollider) {
        mRadishCollider->mbDie = true;
        mRadishCollider->mbWater = false;
    }
    for (FitControl* fit : Owner()->GetComponentsInChildren<FitControl>(true)) fit->Water();
    mFit = false;
}

bool RabbitCharacter::OnLayer(engine::Vector2 world, int mask) const {
    return engine::Physics2D::Linecast(world, world, mask).collider != nullptr;
}

void RabbitCharacter::Trigger(const char* name) {
    if (mAnim) mAnim->SetTrigger(name);
}
void RabbitCharacter::Bool(const char* name, bool v) {
    if (mAnim) mAnim->SetBool(name, v);
}
void RabbitCharacter::Float(const char* name, float v) {
    if (mAnim) mAnim->SetFloat(name, v);
}
// Without a machine or a layer the answer is false, so a test for a state simply fails.
bool RabbitCharacter::FirstLayerIn(const char* state) const {
    return mAnim && mAnim->LayerCount() > 0 && mAnim->GetCurrentAnimatorStateInfo(0).IsName(state);
}
void RabbitCharacter::SetDrag(float d) {
    if (mRigid) mRigid->SetDrag(d);
}
void RabbitCharacter::SetKinematic(bool k) {
    if (mRigid) mRigid->SetIsKinematic(k);
}
