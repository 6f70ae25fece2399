#pragma once
// What a contact callback is told: the other object (its collider, body, tag and layer), the
// own collider, the touching points and the relative velocity.

#include <string>
#include <vector>

#include "engine/core/vector.h"

namespace engine {

class Collider2D;
class RigidBody2D;
class SceneObject;
class Transform;

struct ContactPoint2D {
    Vector2 point;
    Vector2 normal;  // from the own collider towards the other
    float separation = 0;
};

struct Collision2D {
    SceneObject* gameObject = nullptr;    // the other object
    Transform* transform = nullptr;       // its transform
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // the own collider
    RigidBody2D* rigidbody = nullptr;     // the other collider's body, when it has one
    Vector2 relativeVelocity;             // the other's velocity minus the own
    std::vector<ContactPoint2D> contacts;

    // The other object's tag and layer ("" and -1 when it is gone).
    const std::string& Tag() const;
    int Layer() const;
};

}  // namespace engine
