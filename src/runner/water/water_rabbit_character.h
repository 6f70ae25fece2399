#pragma once
// WaterRabbitCharacter: the swimming rabbit. It sinks steadily and rises with each tap, rests on
// the seabed and cannot stroke near the surface; its trigger contacts hand the sea creatures
// their turn. While the shark carries it out of the water it is suspended: no input, no motion,
// and only the way out ("Water") counts.

#include "engine/anim/anim_state_machine.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "runner/land/section_player.h"

class OverWaterMove;
class SharkScript;

class WaterRabbitCharacter : public SectionPlayer {
public:
    static constexpr float kSink = -0.7f;      // the steady sink speed
    static constexpr float kFeetSwim = -0.5f;  // the feet swap to swimming from here down
    static constexpr float kFloor = -255;      // local y of the seabed
    static constexpr float kCeiling = 220;     // local y above which no stroke starts

    engine::Ref<engine::AnimStateMachine> mAnim, mShakeAnim;
    engine::Ref<engine::Transform> mSceneTran;
    engine::Ref<OverWaterMove> mWaterControlScript;
    engine::Ref<SharkScript> mSharkScript;
    engine::Ref<engine::SceneObject> msTag;
    engine::Ref<engine::Transform> mTrans;
    float mfSpeed = 2;
    float mfVelocity = kSink;
    bool mbFish = false, mbLimit = true, mbSuspend = true, mbFishMove = true, mbSwim = false;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

    void initialise() override;
    void updateRabbitNews();
    void SuspendCollider();
    void recoverRabbit();

private:
    void Swim(float dt);
    void Bool(const char* name, bool v);
    void Trigger(const char* name);
    engine::Routine FishHit(engine::Ref<engine::SceneObject> fish);
};
