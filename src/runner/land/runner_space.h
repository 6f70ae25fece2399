#pragma once
// Small helpers the runner components share: moving along an object's own axes in world
// units (speeds are world units per second whatever the canvas scale above), and null-safe
// show / hide of objects the scene may not have.

#include <string_view>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"

namespace runner {

// Moves `t` by `delta` world units along its own axes.
inline void MoveAlongOwnAxes(engine::Transform* t, engine::Vector3 delta) {
    if (t) t->SetPosition(t->Position() + t->Rotation() * delta);
}

inline void Show(engine::SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// The object `levels` above `o`, or nullptr past the root.
inline engine::SceneObject* Ancestor(engine::SceneObject* o, int levels) {
    for (int i = 0; i < levels && o; ++i) o = o->Parent();
    return o;
}

// Clears a pending section-change request on the scene-wide state machine: the request is a
// trigger in this scene's machine, a bool in machines that keep it set until cleared.
inline void ClearRequest(engine::AnimStateMachine* m, std::string_view name) {
    if (!m || !m->Controller()) return;
    for (const engine::AnimatorParameter& p : m->Controller()->Parameters()) {
        if (p.name != name) continue;
        if (p.type == engine::AnimatorParameterType::Trigger) m->ResetTrigger(name);
        else if (p.type == engine::AnimatorParameterType::Bool) m->SetBool(name, false);
        return;
    }
}

inline engine::Vector3 WithXY(engine::Vector3 v, float x, float y) { return {x, y, v.z}; }

}  // namespace runner
