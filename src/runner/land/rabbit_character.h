#pragma once
// RabbitCharacter: the land rabbit. It stays at its place while the ground moves past it; it
// runs, jumps on a tap, glides while the pointer is held during a fall, spins through
// obstacles with a full energy bar, rides a panda, flies with a butterfly, is thrown by
// trampolines, hides in stumps and dies in three ways. Its motion is its 2D body's, to which it
// adds forces and whose drag and kinematic switch it sets; its looks are the figure's state
// machine, driven through named parameters.

#include <array>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/physics2d/rigid_body_2d.h"
#include "engine/render/camera.h"

class GamePlayControl;
class OverGroundMove;
class RadishControl;
class SkillsToControl;
class RabbitCollider;
class DieCollider;
class RadishCollider;

class RabbitCharacter : public engine::Component {
public:
    // Scene settings.
    engine::Ref<engine::Camera> mCamera;
    std::vector<engine::Ref<engine::Transform>> mGroundTransform;

    // Found at creation.
    engine::Ref<engine::SceneObject> mRabbit, moRabbit, moRotate, moDie;
    engine::Ref<RabbitCollider> mRabbitCollider;
    engine::Ref<DieCollider> mDieCollider;
    engine::Ref<RadishCollider> mRadishCollider;
    engine::Ref<RadishControl> mRadishControlScript;
    engine::Ref<SkillsToControl> mSkillsScript;
    engine::Ref<GamePlayControl> msSceneScript;
    engine::Ref<OverGroundMove> mOvergroundScript;
    engine::Ref<engine::Transform> mTrans;
    engine::Ref<engine::AnimStateMachine> mAnim;
    engine::Ref<engine::RigidBody2D> mRigid;

    engine::Vector2 mv2Force{0, 180}, mv2Rotate{0, 85}, mv2Bounding{0, 210};
    float mfFly = 10, mfButterfly = 0.2f;
    bool mbGround = false, mbDrop = false, mbSan = false, mFit = false, mbFirst = true, mbJump = false, mbFly = true;
    bool mbRotate = false, mbRotateSwitch = false, mbRotateJump = false, mbJumpSwitch = false;
    bool mbDie = false, mbDieTag = false, mbPanda = false;
    float mfHeight = 0, mfDropdetection = 0;
    int miColliderLayer = 0, miRotate = 0;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    void initialise();
    void updateRabbitNews();
    void reviveRabbit();
    void setRotateSwitch(bool on) { mbRotateSwitch = on; }
    bool getRabbitRotateStatus() const { return mbRotate; }
    void CloseRabbitRotate();
    void RabbitDeath1();
    void RabbitDeath2();
    void RabbitDeath3();
    void startPanda(engine::Transform* panda);
    void StartButterfly(engine::Transform* butterfly);
    void ThrowRabbit();
    void WaterToRunway();
    void startBoundingBed();
    void JumpRabbit();
    void initialiseWaterToLandRabbit(engine::Vector3 location);

private:
    void RunStep();
    void Controls();
    void Landing();
    void SpinStep();
    void DeathStep();
    void TakeOff(engine::Vector2 force);
    void FlightEnd();
    bool OnLayer(engine::Vector2 world, int mask) const;
    void Trigger(const char* name);
    void Bool(const char* name, bool v);
    void Float(const char* name, float v);
    bool FirstLayerIn(const char* state) const;
    void SetDrag(float d);
    void SetKinematic(bool k);
    engine::Routine PandaRide(engine::Ref<engine::Transform> panda);
    engine::Routine ThrowOut();
    engine::Routine WaterOut();
};
