#pragma once
// Physics2D: queries against the colliders of the world and the world's settings, for
// components and scripts. Layer masks select the colliders by their object's layer.
//
// Linecast finds the first collider on the line from start to end (a collider the line starts
// in is hit at the start); a line of no length is a point test. Triggers are hit unless
// QueriesHitTriggers is off.

#include <cstdint>
#include <vector>

#include "engine/core/vector.h"
#include "engine/physics2d/layers.h"

namespace engine {

class Collider2D;
class RigidBody2D;
class SceneObject;
class Transform;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;

    explicit operator bool() const { return collider != nullptr; }
    RigidBody2D* Rigidbody() const;
    Transform* GetTransform() const;
    SceneObject* GameObject() const;
};

class Physics2D {
public:
    static RaycastHit2D Linecast(Vector2 start, Vector2 end, std::int32_t layerMask = Layers::kDefaultRaycastLayers);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e9f,
                                std::int32_t layerMask = Layers::kDefaultRaycastLayers);
    // Every collider on the line, nearest first.
    static std::vector<RaycastHit2D> LinecastAll(Vector2 start, Vector2 end,
                                                 std::int32_t layerMask = Layers::kDefaultRaycastLayers);
    // The first collider (in making order) containing `point`, or nullptr.
    static Collider2D* OverlapPoint(Vector2 point, std::int32_t layerMask = Layers::kDefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point,
                                                    std::int32_t layerMask = Layers::kDefaultRaycastLayers);

    static Vector2 Gravity();
    static void SetGravity(Vector2 g);
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    static bool GetIgnoreLayerCollision(int a, int b) { return Layers::GetIgnoreLayerCollision(a, b); }
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
};

}  // namespace engine
