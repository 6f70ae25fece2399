#pragma once
// ControlTimeDoor: on the time door. The land rabbit's body collider hands it the contact
// ("GoSky"), and it swaps the land section for the sky: the scene-wide state machine plays
// "LandToSky", the door lets the rabbit through for 0.45 s, the sky's stay timer starts and the
// distance follows the sky track.

#include <string_view>

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider_2d.h"

class RoleDistance;
class SkyToLand;

class ControlTimeDoor : public engine::Component {
public:
    static constexpr float kPassThrough = 0.45f;

    engine::Ref<engine::SceneObject> LandObj, RadishObj;
    engine::Ref<engine::Collider2D> colObj;
    engine::Ref<SkyToLand> mSkyToLand;
    engine::Ref<engine::AnimStateMachine> anim;
    engine::Ref<RoleDistance> mRoleScript;

    void Awake() override;
    bool HandleMessage(std::string_view method, std::string_view argument) override;
    void GoSky();

    int Entries() const { return entries_; }

private:
    engine::Routine HideLand();
    int entries_ = 0;
};
