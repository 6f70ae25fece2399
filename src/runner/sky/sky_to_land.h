#pragma once
// SkyToLand: on the sky section root. It times the stay in the sky (a tick every 0.2 s adds
// 0.01 until the rainbow value is reached) and then hands the rabbit back to the land: the
// rabbit bounces, the scene-wide state machine plays "SkyToLand", the distance follows the land
// track again and the sky goes out of sight 0.7 s later.

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider_2d.h"

class RabbitCharacter;
class RadishControl;
class RoleDistance;

class SkyToLand : public engine::Component {
public:
    static constexpr float kTick = 0.2f;
    static constexpr float kStep = 0.01f;
    static constexpr float kHideAfter = 0.7f;

    // Scene settings.
    float mFTime = 0;
    engine::Ref<engine::SceneObject> landObj;
    engine::Ref<engine::Collider2D> collider2dObj;

    bool mbTime = true;
    engine::Ref<engine::AnimStateMachine> SceneAnim;
    engine::Ref<RoleDistance> mRoleScript;
    engine::Ref<RabbitCharacter> mRabbitScript;
    engine::Ref<RadishControl> mRadishControl;
    float RainbowTime = 1.2f;

    void Awake() override;
    void Start() override;

    void updateNews();
    void startSkyToLand();
    void Timer();
    void SkyToland();

    // Ticks counted in the current stay (what the tests and the bot watch).
    int Ticks() const { return ticks_; }
    // Stays ended since creation.
    int Landings() const { return landings_; }

private:
    void Find();
    engine::Routine HideSky();
    int ticks_ = 0, landings_ = 0;
};
