/*
 * Plain value types for 2D and 3D arithmetic: operators take and return copies, so nothing is
 * shared and no order of calls matters. The compound assignments are built on the binary
 * operators, and Distance, Normalized and Lerp on those and Magnitude. A Vector2 widens to a
 * Vector3 implicitly with z = 0, while the way back must be spelled out because it drops z.
 */
#pragma once
// The engine's vectors of 32-bit floats.

#include <cmath>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked: zero gives infinities or NaN, which is why Normalized tests the
    // length first.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    // Exact comparison per component, with no tolerance; a NaN component makes a vector unequal
    // even to itself. Approximately is the tolerant test.
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const {
        const float m = Magnitude();
        // (3, 4) has length 5 and gives (0.6, 0.8). At 1e-5 or shorter the result is the zero
        // vector, so callers can't count on unit length.
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    // t is not clamped: from (0, 0) to (10, 0), t = 1.5 gives (15, 0).
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
};

constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Being implicit, it lets a Vector2 stand to the right of a Vector3 in + or -, but not to the
    // left.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the engine's 2D use
    constexpr explicit operator Vector2() const { return {x, y}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        const float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: Cross(Right(), Up()) is (0, 0, 1), Forward(), and swapping the arguments
    // negates it. Parallel inputs give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Near-equality for tests and thresholds.
inline bool Approximately(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
// Tests each axis separately, so the distance between the two may exceed eps. Vector2 arguments
// also land here, widened with z = 0.
inline bool Approximately(Vector3 a, Vector3 b, float eps = 1e-4f) {
    return Approximately(a.x, b.x, eps) && Approximately(a.y, b.y, eps) && Approximately(a.z, b.z, eps);
}

}  // namespace engine
