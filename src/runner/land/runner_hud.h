#pragma once
// RunnerHud: the run's UI side of the bridge. Placed before the runner's other components in
// the scene, it hands UIControl.This the distance tracker, the radish counter and the radish
// target when it is created, so every runner component finds them at its own creation.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

class RoleDistance;
class RadishControl;

class RunnerHud : public engine::Component {
public:
    engine::Ref<RoleDistance> distance;
    engine::Ref<RadishControl> radish;
    engine::Ref<engine::Transform> radishNode;

    void Awake() override;
};
