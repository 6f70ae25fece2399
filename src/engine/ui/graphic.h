#pragma once
// Graphic: the base of the UI pieces that draw something (text, image, raw image): a colour
// with its alpha. Whether it shows is its object's active state, like everything else.

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

class Graphic : public Component {
public:
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& color) { color_ = color; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float alpha) { color_.a = alpha; }
    // Shown: enabled on an active object and not fully transparent.
    bool Visible() const { return IsActiveAndEnabled() && color_.a > 0; }

private:
    Color color_ = Color::White();
};

}  // namespace engine
