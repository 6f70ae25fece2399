/*
 * Converts between Euler angles, axis turns and quaternions, and applies them to vectors. Euler
 * composes three AngleAxis turns, and EulerAngles reads them back from rotation matrix terms. The
 * formulas expect unit quaternions.
 */
#include "engine/core/quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr float kDeg2Rad = 3.14159265358979f / 180.f;
constexpr float kRad2Deg = 180.f / 3.14159265358979f;

float Wrap360(float deg) {
    float d = std::fmod(deg, 360.f);
    if (d < 0) d += 360.f;
    // Keeps the result below 360: -90 becomes 270, while a tiny negative angle, which rounds to
    // 360 after the addition, becomes 0.
    if (d >= 360.f - 1e-4f) d = 0;
    return d;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    const float half = degrees * kDeg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(Vector3 d) {
    // q = qy * qx * qz: Z first, then X, then Y. A turn about z alone (a 2D object's) needs no
    // products.
    if (d.x == 0 && d.y == 0) return AngleAxis(d.z, {0, 0, 1});
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.f;
    // Same result as q * v * inverse(q), with two cross products instead of two quaternion
    // products.
    return v + t * w + Vector3::Cross(u, t);
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    const float sinX = std::clamp(2.f * (w * x - y * z), -1.f, 1.f);
    float ex, ey, ez;
    // Near a pitch of 90 degrees either way, Y and Z turn about the same axis and can't be told
    // apart, so Z is set to 0 and Y takes the whole turn.
    if (std::fabs(sinX) > 0.9999f) {
        ex = std::copysign(90.f, sinX);
        ey = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRad2Deg;
        ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * kRad2Deg;
        ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * kRad2Deg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

}  // namespace engine
