/*
 * Two plain value types, both opaque white by default and compared exactly, channel by channel,
 * with no conversion between them.
 */
#pragma once
// Colours: four floats 0..1 and the 8-bit form used by UI vertices.

#include <cstdint>

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    // t is not clamped: a channel going from 0 to 1 gives 1.5 at t = 1.5. Alpha is blended
    // separately, like the others.
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

}  // namespace engine
