#pragma once
// The 2D pose of a transform (world x, y and the rotation about z) and the conversions between
// engine and Box2D values, shared by the bodies, colliders and the world.

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/vector.h"

namespace engine::physics2d {

constexpr float kDegToRad = 3.14159265358979f / 180.f;
constexpr float kRadToDeg = 180.f / 3.14159265358979f;

inline b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }
inline bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline Vector2 WorldPosition(const Transform& t) {
    const Vector3 p = t.Position();
    return {p.x, p.y};
}
// Radians in (-pi, pi]. A rotation about z alone (every 2D object's) is read straight from
// the quaternion; the bodies ask for it twice a step.
inline float WorldAngle(const Transform& t) {
    const Quaternion q = t.Rotation();
    if (q.x == 0 && q.y == 0) {
        float a = 2.f * std::atan2(q.z, q.w);
        if (a > 3.14159265358979f) a -= 2.f * 3.14159265358979f;
        if (a <= -3.14159265358979f) a += 2.f * 3.14159265358979f;
        return a;
    }
    float deg = q.EulerAngles().z;
    if (deg > 180.f) deg -= 360.f;
    return deg * kDegToRad;
}

inline bool SamePose(Vector2 p, float angle, Vector2 q, float angle2) {
    constexpr float kEps = 1e-5f;
    float da = std::remainder(angle - angle2, 2.f * 3.14159265358979f);
    return std::fabs(p.x - q.x) <= kEps * (1 + std::fabs(p.x)) && std::fabs(p.y - q.y) <= kEps * (1 + std::fabs(p.y)) &&
           std::fabs(da) <= 1e-5f;
}

// Whether a root object's transform holds exactly this local pose.
inline bool Holds(const Transform& t, Vector3 position, Quaternion rotation) {
    if (t.Parent()) return false;
    const Vector3 p = t.LocalPosition();
    const Quaternion q = t.LocalRotation();
    return p.x == position.x && p.y == position.y && p.z == position.z && q.x == rotation.x && q.y == rotation.y &&
           q.z == rotation.z && q.w == rotation.w;
}

// Writes a body pose into a transform, keeping its depth and its rotation about x and y.
inline void WritePose(Transform& t, Vector2 p, float angle) {
    if (!t.Parent()) {
        const Quaternion q = t.LocalRotation();
        t.SetLocalPosition({p.x, p.y, t.LocalPosition().z});
        if (q.x == 0 && q.y == 0) {
            t.SetLocalEulerAngles({0, 0, angle * kRadToDeg});
            return;
        }
    } else {
        const Vector3 old = t.Position();
        t.SetPosition({p.x, p.y, old.z});
    }
    Vector3 e = t.EulerAngles();
    e.z = angle * kRadToDeg;
    t.SetEulerAngles(e);
}

}  // namespace engine::physics2d
