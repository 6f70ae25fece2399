/*
 * Turns physics contacts into game events by reading the touched object's tag or component and
 * calling the matching method. References are looked up in Awake or Start and tested before use in
 * the handlers. A trip takes two hops: DieCollider finds the BarrierDieCollider on the trip area,
 * which forwards to the BarrierBreaking found among its siblings. The one-shot latches stop a
 * second contact from starting the same event again.
 */
#include "runner/land/rabbit_sensors.h"

#include "engine/core/transform.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/collision_2d.h"
#include "runner/land/barrier_breaking.h"
#include "runner/land/game_play_control.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/radish.h"
#include "runner/land/radish_control.h"
#include "runner/land/runner_space.h"
#include "runner/land/runway_content.h"
#include "runner/land/ui_control.h"
#include "util/public_function.h"

// Fills the references that can be found from the hierarchy and the HUD. mStump and mRabbit are
// not looked up here; while they are empty, the stump branches skip them.
void RabbitCollider::Awake() {
    if (engine::SceneObject* parent = Owner()->Parent()) {
        mRabbitScript = parent->GetComponent<RabbitCharacter>();
        mSprite = parent->FindChild("Rabbit/FitCollider");
    }
    mRadishControl = UIControl::This()->GetRadish();
    if (engine::SceneObject* top = runner::Ancestor(Owner(), 3)) {
        if (engine::SceneObject* flash = top->FindChild("flashPanel")) mFlash = flash->GetComponent<FlashScript>();
    }
}

void RabbitCollider::OnCollisionEnter2D(const engine::Collision2D& collision) {
    engine::SceneObject* other = collision.gameObject;
    if (!other) return;
    msTag = other;
    RabbitCharacter* rabbit = mRabbitScript.Get();
    const std::string& tag = other->Tag();
    if (tag == "trampoline") {
        if (auto* t = other->GetComponent<Trampoline>(); t && rabbit) t->PlayAnimation(rabbit);
    } else if (tag == "leaf") {
        if (auto* leaf = other->GetComponent<LotusLeafScript>()) leaf->playAnim();
    } else if (tag == "stump") {
        if (rabbit) rabbit->SetEnabled(false);
        if (mRabbit) mRabbit->SetActive(false);
        if (mStump) mStump->SetActive(true);
        if (mSprite) mSprite->SetActive(false);
    } else if (tag == "stumpover") {
        if (rabbit) rabbit->SetEnabled(true);
        if (mRabbit) mRabbit->SetActive(true);
        if (mStump) mStump->SetActive(false);
        if (auto* s = other->GetComponent<InitializeStump>()) s->ShowIsTrigger();
    } else if (tag == "waterDoor") {
        if (mFlash) mFlash->PlayFlashAnim();
        if (mRadishControl) mRadishControl->runRunway();
        other->SendMessage("GetChange");
    } else if (tag == "TimeDoor") {
        if (mRadishControl) mRadishControl->runRunway();
        if (rabbit) rabbit->JumpRabbit();
        if (mFlash) mFlash->PlayFlashAnim();
        other->SendMessage("GoSky");
    } else if (tag == "Obstacle") {
        if (!mbDieFirst) return;
        // The latch is cleared inside this test, so an obstacle without a BarrierBreaking does not
        // use up the one allowed hit.
        if (auto* b = other->GetComponent<BarrierBreaking>()) {
            b->startDie2Rabbit();
            mbDieFirst = false;
        }
    }
}

void DieCollider::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || !mbDieFirst || !other->Owner()->CompareTag("Trip")) return;
    if (auto* relay = other->Owner()->GetComponent<BarrierDieCollider>()) {
        relay->startDieRabbit();
        mbDieFirst = false;
    }
}

void RadishCollider::Start() {
    if (GamePlayControl* game = GamePlayControl::This()) mRabbit = game->mRabbit;
    // Fallback for when there is no game object yet or it has no rabbit set.
    if (!mRabbit) mRabbit = Owner()->GetComponentInParent<RabbitCharacter>();
}

void RadishCollider::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other) return;
    engine::SceneObject* o = other->Owner();
    mobj = o;
    RabbitCharacter* rabbit = mRabbit.Get();
    const std::string& tag = o->Tag();
    if (tag == "Panda") {
        if (rabbit) rabbit->startPanda(o->GetTransform());
    } else if (tag == "Butterfly") {
        if (rabbit) rabbit->StartButterfly(o->GetTransform());
    } else if (tag == "A_Hua") {
        if (rabbit) rabbit->RabbitDeath3();
    } else if (tag != "Water") {
        // Whatever is left apart from water is tried as a radish by component, so a pickup needs
        // no tag of its own.
        if (auto* radish = o->GetComponent<Radish>()) radish->EatRadish();
    } else if (mbDie) {
        // Water has three states. With mbDie set it kills; after RunwayToWater it returns the
        // rabbit to the runway; with both latches clear it is ignored.
        if (rabbit) rabbit->RabbitDeath3();
        mbDie = false;
    } else if (mbWater) {
        // Cleared before the call, so a latch set again inside WaterToRunway would not be
        // overwritten here.
        mbWater = false;
        if (rabbit) rabbit->WaterToRunway();
    }
}

void RotateCollider::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other) return;
    engine::SceneObject* o = other->Owner();
    mobj = o;
    if (!o->CompareTag("Obstacle") && !o->CompareTag("stump")) return;
    if (auto* b = o->GetComponent<BarrierBreaking>()) b->startBrokenEffect();
}

void FitControl::Start() {
    if (GamePlayControl* game = GamePlayControl::This()) mRabbit = game->mRabbit;
    if (!mRabbit) mRabbit = Owner()->GetComponentInParent<RabbitCharacter>();
}

void FitControl::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || !other->Owner()->CompareTag("Obstacle")) return;
    if (auto* b = other->Owner()->GetComponent<BarrierBreaking>()) b->startBrokenEffect();
    // The obstacle has already been told to break, so a clear latch stops the throw but not the
    // smashing.
    if (mbDieFirst) {
        if (mRabbit) mRabbit->ThrowRabbit();
        mbDieFirst = false;
    }
}

void BarrierDieCollider::Awake() {
    engine::SceneObject* parent = Owner()->Parent();
    if (!parent) return;
    // Stops at the first child that has the component, so with several obstacles under one parent
    // the earliest child wins.
    for (std::size_t i = 0; i < parent->ChildCount() && !mBarrierScript; ++i)
        mBarrierScript = parent->Child(i)->GetComponent<BarrierBreaking>();
}

void BarrierDieCollider::startDieRabbit() {
    if (mBarrierScript) mBarrierScript->startDieRabbit();
}
