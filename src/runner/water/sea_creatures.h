#pragma once
// The creatures the swimming rabbit meets, each called by the rabbit on its contact:
// AlgaScript catches the rabbit for a moment and stops the seabed; OctopusScript squirts ink,
// slowing the seabed and blinding the rabbit; TortoiseScript carries the rabbit at a race.

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/sprite_renderer.h"

class OverWaterMove;
class SharkScript;

class AlgaScript : public engine::Component {
public:
    static constexpr float kCatch = 1.2f;

    engine::Ref<engine::AnimStateMachine> mAnim;
    engine::Ref<OverWaterMove> mWaterMove;
    engine::Ref<engine::SceneObject> mWaterRabbit;

    void Awake() override;
    void PlayAnim(SharkScript* shark);

private:
    engine::Routine Release(engine::Ref<SharkScript> shark);
};

class OctopusScript : public engine::Component {
public:
    engine::Ref<engine::AnimStateMachine> anim;
    engine::Ref<OverWaterMove> mOverMove;
    engine::Ref<engine::AnimStateMachine> mWaterRabbitAnim;
    float mOctSpeed = 0;
    bool mbRun = false;

    void Awake() override;
    void PlayOctAnim();

private:
    engine::Routine Ink();
};

class TortoiseScript : public engine::Component {
public:
    // Scene settings.
    engine::Ref<engine::SceneObject> mgRabbit;

    // Found when first enabled.
    engine::Ref<engine::SpriteRenderer> mSprite;
    engine::Ref<engine::Transform> mTortoise;
    engine::Ref<engine::AnimStateMachine> mTosAnim, mAnim;
    engine::Ref<OverWaterMove> mOverMove;
    float SwimTime = 6, SwimSpeed = 6.2f;

    void OnEnable() override;
    void updateTortoiseNews();
    void RushAnim();

private:
    engine::Routine Ride();
    bool found_ = false;
};
