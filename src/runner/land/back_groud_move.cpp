/*
 * Shifts a layer each frame by its target's movement since the last frame, and separately sets
 * animation speeds to 0 once.
 */
#include "runner/land/back_groud_move.h"

#include "engine/anim/anim_state_machine.h"

void BackGroudMove::Awake() {
    if (focusTarget) camPos = focusTarget->LocalPosition();
}

void BackGroudMove::Update() {
    if (!focusTarget) return;
    const engine::Vector3 now = focusTarget->LocalPosition();
    // With camPos.x 0, now.x 2 and scale 0.5, d.x is -1, and subtracting it moves the layer by +1.
    const engine::Vector3 d = (camPos - now) * parallaxScale;
    engine::Transform* t = GetTransform();
    engine::Vector3 p = t->LocalPosition();
    if (X_Move) p.x -= d.x;
    if (Y_Move) p.y -= d.y;
    t->SetLocalPosition(p);
    camPos = now;
}

void SceneMove::OnEnable() {
    // Later enables must not stop machines that have been started since.
    if (frozen_) return;
    frozen_ = true;
    for (engine::SceneObject* o : {landScene.Get(), waterScene.Get()}) {
        if (!o) continue;
        for (engine::AnimStateMachine* m : o->GetComponents<engine::AnimStateMachine>()) m->SetSpeed(0);
    }
}
