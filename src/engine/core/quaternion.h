#pragma once
// Rotations. Euler angles are degrees, applied in the order Z, then X, then Y (roll, pitch,
// yaw), which keeps a pure Z rotation a plain 2D rotation.

#include "engine/core/vector.h"

namespace engine {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion Identity() { return {}; }
    static Quaternion Euler(Vector3 degrees);
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    Vector3 EulerAngles() const;  // each in [0, 360)
    Quaternion Inverse() const { return {-x, -y, -z, w}; }

    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;
};

}  // namespace engine
