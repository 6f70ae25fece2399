#pragma once
// BackGroudMove: a parallax layer following a target's motion scaled by parallaxScale;
// SceneMove: freezes the section state machines until a hand-over starts them.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"

class BackGroudMove : public engine::Component {
public:
    engine::Ref<engine::Transform> focusTarget;
    float parallaxScale = 1;
    bool X_Move = true, Y_Move = false;
    engine::Vector3 camPos;

    void Awake() override;
    void Update() override;
};

class SceneMove : public engine::Component {
public:
    engine::Ref<engine::SceneObject> landScene, waterScene;
    void OnEnable() override;

private:
    bool frozen_ = false;
};
