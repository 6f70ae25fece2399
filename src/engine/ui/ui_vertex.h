#pragma once
// UIVertex: one vertex of a UI mesh. Positions are in the graphic's own space: canvas units
// from its pivot, x right and y up. uv0 addresses the graphic's texture with (0, 0) at the
// texture's top-left corner and (1, 1) at its bottom-right, as the texture's rows and the draw
// list count; uv1..uv3 are free for mesh modifiers.

#include "engine/core/color.h"
#include "engine/core/vector.h"

namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct UIVertex {
    Vector3 position{};
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{};
    Vector2 uv0{}, uv1{}, uv2{}, uv3{};

    // The plain vertex new ones start from: white, default normal and tangent, zero UVs.
    static constexpr UIVertex Simple() { return {}; }
};

// 0..1 colour to the vertices' 8-bit form, rounded and clamped.
inline Color32 ToColor32(const Color& c) {
    auto byte = [](float v) -> std::uint8_t {
        if (!(v > 0)) return 0;  // NaN too
        if (v >= 1) return 255;
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace engine
