#pragma once
// SharkScript: the shark behind the swimming rabbit. It keeps to the rabbit's depth, closes in
// from far at the fishermen speed and from the middle distance in bursts after each mishap, and
// near the rabbit draws a bite each frame. Its bite animation opens and closes the bite window
// (animation events "startbite" and "closeBite"); the belly sensor lands the bite, which carries
// the rabbit out of the water and back to land.
// TummyCollder: the swimming rabbit's belly sensor that lands the bite.

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_renderer.h"

class OverGroundMove;
class RabbitCharacter;
class RoleDistance;
class WaterRabbitCharacter;

class SharkScript : public engine::Component {
public:
    static constexpr float kFar = -500;  // left of this the shark approaches at mfSpeed
    static constexpr float kNear = -75;  // from here on it draws bites
    static constexpr float kAbove = 60;  // it keeps this far above the rabbit
    static constexpr int kBiteLow = 40, kBiteHigh = 60;

    // Scene settings.
    engine::Ref<RabbitCharacter> mgLandRabbit;
    engine::Ref<engine::SceneObject> mgLandOverall, mgWaterOverall;

    // Found when first enabled.
    engine::Ref<engine::Transform> mgWaterRabbit;
    engine::Ref<WaterRabbitCharacter> mwRabbitScript;
    engine::Ref<engine::AnimStateMachine> mWaterRabbitAnim, SceneOverallAnim, mAnim;
    engine::Ref<RoleDistance> mRoleScript;
    engine::Ref<engine::Transform> mTran;
    engine::Vector3 m3Shark, m3Vec, RabbitTran;
    float mfSpeed = 0.5f, mfGrade = 0.4f, mSharkSpeed = 0;
    int miShark = 0, miRandom = 0;
    engine::Ref<engine::SpriteRenderer> mDieFish;
    bool cutSpeed = true, mbAlga = true, mbDie = false;

    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    bool HandleMessage(std::string_view method, std::string_view argument) override;

    void updateSharkNews();
    void SharkSpeedUp() { mSharkSpeed = mfGrade; }
    void algaCollider() { mbAlga = false; }
    void startAlgaCollider() { mbAlga = true; }
    void StartCutSpeed();
    void biteRabbit();
    void startbite();
    void closeBite();
    void SharkBite();
    void WaterToLandRabbit();

    // Bites drawn and landed since creation (what the bot and the tests watch).
    int Bites() const { return bites_; }

private:
    void CutSpeed();
    engine::Routine EndCut();
    engine::Routine CloseSection();

    bool found_ = false;
    int bites_ = 0;
};

class TummyCollder : public engine::Component {
public:
    engine::Ref<engine::SceneObject> msTag;
    void OnTriggerStay2D(engine::Collider2D* other) override;
};
