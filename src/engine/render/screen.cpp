/*
 * Keeps one screen record for the whole process and maps window pixels to design pixels. The
 * setters change that record in place, so a reference taken from Info() shows later changes.
 * Viewport() gives the scaled design area, and WindowToScreenPoint() inverts the same mapping.
 */
#include "engine/render/screen.h"

#include <algorithm>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"

namespace engine {
namespace {

ScreenInfo& Shared() {
    static ScreenInfo info;
    return info;
}

}  // namespace

Rect ScreenInfo::Viewport() const {
    if (designWidth <= 0 || designHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    // The smaller ratio lets both sides fit: 720 x 1280 in a 1440 x 1280 window gives min(2, 1) =
    // 1, so the area starts at x = 360.
    const float scale = std::min(static_cast<float>(windowWidth) / static_cast<float>(designWidth),
                                 static_cast<float>(windowHeight) / static_cast<float>(designHeight));
    const float w = static_cast<float>(designWidth) * scale;
    const float h = static_cast<float>(designHeight) * scale;
    return {(static_cast<float>(windowWidth) - w) / 2, (static_cast<float>(windowHeight) - h) / 2, w, h};
}

Vector2 ScreenInfo::WindowToScreenPoint(Vector2 p) const {
    const Rect v = Viewport();
    // An empty viewport would mean dividing by zero, so the point becomes (0, 0).
    if (v.width <= 0 || v.height <= 0) return {};
    const float x = (p.x - v.x) / v.width * static_cast<float>(designWidth);
    const float yDown = (p.y - v.y) / v.height * static_cast<float>(designHeight);
    // Flips y: with a design height of 1280, yDown = 0 at the top becomes 1280.
    return {x, static_cast<float>(designHeight) - yDown};
}

const ScreenInfo& Screen::Info() { return Shared(); }

void Screen::SetDesignResolution(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("Design resolution " + std::to_string(width) + "x" + std::to_string(height) + " refused");
        return;
    }
    Shared().designWidth = width;
    Shared().designHeight = height;
}

void Screen::SetWindowSize(int width, int height) {
    if (width < 1 || height < 1) return;  // a minimised window keeps its last size
    Shared().windowWidth = width;
    Shared().windowHeight = height;
}

void Screen::SetWindowShown(bool shown) { Shared().windowShown = shown; }

void Screen::Reset() { Shared() = ScreenInfo{}; }

namespace {
const ProcessReset kScreenReset{&Screen::Reset};
}  // namespace

}  // namespace engine
