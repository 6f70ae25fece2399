#pragma once
// An axis-aligned rectangle: position of its minimum corner and its size.

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr bool Contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
