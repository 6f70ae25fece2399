#pragma once
// Small helpers the runner components share: moving along an object's own axes in world
// units (speeds are world units per second whatever the canvas scale above), and null-safe
// show / hide of objects the scene may not have.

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

inline engine::Vector3 WithXY(engine::Vector3 v, float x, float y) { return {x, y, v.z}; }

}  // namespace runner
