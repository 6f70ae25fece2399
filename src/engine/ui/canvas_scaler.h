#pragma once
// CanvasScaler: how big a canvas unit is on the screen. With a constant pixel size a unit is
// `scaleFactor` pixels; scaled with the screen size, a layout made for `referenceResolution`
// grows and shrinks with the screen, following its width (matchWidthOrHeight 0), its height
// (1) or a blend between them, taken in log space so that 0.5 keeps the area's proportion.

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;

    // The scale factor for a screen of `screen` pixels; always > 0.
    float ScaleFactorFor(Vector2 screen) const;
};

}  // namespace engine
