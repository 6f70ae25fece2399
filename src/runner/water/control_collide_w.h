#pragma once
// ControlCollideW: on the water door. The land rabbit's body collider hands it the contact
// ("GetChange"), and it swaps the land section for the water section: the scene-wide state
// machine plays "LandToWater", the swimming rabbit enters at its spot, the distance follows the
// water track, and the land goes out of sight half a second later.

#include <string_view>

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"

class RoleDistance;

class ControlCollideW : public engine::Component {
public:
    static constexpr engine::Vector3 kEntry{-100, -45, 0};

    engine::Ref<engine::AnimStateMachine> anim;
    engine::Ref<engine::SceneObject> landObj, waterObj, rabObj, partobj;
    engine::Ref<engine::Transform> waterRabbit;
    engine::Ref<RoleDistance> mRoleScript;
    engine::Vector3 waterTran = kEntry;

    void OnEnable() override;
    bool HandleMessage(std::string_view method, std::string_view argument) override;
    void GetChange();

    // Hand-overs made since creation.
    int Changes() const { return changes_; }

private:
    engine::Routine HideLand();
    bool enabledOnce_ = false;
    int changes_ = 0;
};
