#pragma once
// Canvas: the root of a UI drawn over the screen. Its rectangle covers the screen (the game's
// design resolution) in canvas units: screen pixels divided by the scale factor, which a
// CanvasScaler on the same object works out, or `scaleFactor` when there is none. Canvases
// draw in `sortingOrder` (lower first, so higher ones lie on top and are hit first); a canvas
// below another canvas is part of that one.
//
// The screen size is the frame's design resolution; the renderer sets it as it draws the UI
// (DrawUi), and tests set it themselves.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;
    float scaleFactor = 1;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Every canvas that is enabled on an active object, in the order they were enabled; the
    // UI's passes start here instead of searching the scenes' objects.
    static const std::vector<Canvas*>& AllEnabled();

    // Whether no canvas lies above this one.
    bool IsRootCanvas() const;
    // Screen pixels per canvas unit (> 0).
    float ScaleFactor() const;
    // The canvas's size in canvas units.
    Vector2 Size() const;
    // The root canvas's placement: its rectangle covers the canvas, from the bottom-left.
    UiFrame RootFrame() const;

    static Vector2 ScreenSize();
    // Sizes of zero or less are refused (there would be no canvas to lay out in).
    static void SetScreenSize(Vector2 size);
};

}  // namespace engine
