#pragma once
// Screen: the game's screen as the code sees it. The game is laid out for a fixed design
// resolution (720 x 1280, portrait, unless the app says otherwise); the player's window may have
// any size, and the design area is scaled into it keeping its shape, with bars on the two sides
// that are left over (letterboxing). Everything the game draws or reads (camera screen points,
// the draw list, GUI rectangles, pointer positions) is in design pixels; only the window
// back-end sees window pixels.
//
// Screen points (cameras, pointer) have their origin at the bottom-left corner, y up; the draw
// list and the debug GUI have theirs at the top-left, y down.

#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

struct ScreenInfo {
    int designWidth = 720;
    int designHeight = 1280;
    int windowWidth = 720;  // pixels of the window (the design size when there is none)
    int windowHeight = 1280;
    bool windowShown = false;  // a window shows the frame (false headless)

    // The design area inside the window, in window pixels (top-left origin).
    Rect Viewport() const;
    // A window pixel (top-left origin) as a design screen point (bottom-left origin); points
    // on the bars lie outside 0..design size.
    Vector2 WindowToScreenPoint(Vector2 windowPixel) const;
};

class Screen {
public:
    static const ScreenInfo& Info();
    static int Width() { return Info().designWidth; }
    static int Height() { return Info().designHeight; }
    // Sizes below 1 are refused (kept as they were).
    static void SetDesignResolution(int width, int height);
    static void SetWindowSize(int width, int height);
    static bool HasWindow() { return Info().windowShown; }
    static void SetWindowShown(bool shown);
    // Back to the defaults, no window (a new engine, a new test).
    static void Reset();
};

}  // namespace engine
