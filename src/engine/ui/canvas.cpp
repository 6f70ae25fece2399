/*
 * Works out canvas sizes from one screen size shared by the whole process. ScaleFactor() takes its
 * value from an enabled scaler on the canvas's object, else from the canvas itself; Size() divides
 * the screen by it, and RootFrame() places the result about the pivot.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_walk.h"

namespace engine {
namespace {

constexpr Vector2 kDefaultScreen{720, 1280};
Vector2 gScreen = kDefaultScreen;
const ProcessReset kCanvasScreenReset{[] { gScreen = kDefaultScreen; }};

std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> list;
    return list;
}

// Replaces zero, negative and non-finite values with 1, so later divisions and logarithms stay
// defined.
float Positive(float v) { return std::isfinite(v) && v > 0 ? v : 1; }

}  // namespace

void Canvas::Awake() {
    if (!Owner()->GetComponent<RectTransform>()) Owner()->AddComponent<RectTransform>();
}

// A game has a handful of canvases: erasing keeps the list in the order they came.
void Canvas::OnEnable() { EnabledCanvases().push_back(this); }

void Canvas::OnDisable() { std::erase(EnabledCanvases(), this); }

const std::vector<Canvas*>& Canvas::AllEnabled() { return EnabledCanvases(); }

// The placement asks for these every frame: the objects' components are looked up through
// the UI walk's records.
bool Canvas::IsRootCanvas() const {
    // The walk starts at the parent, so a canvas does not count itself.
    for (const SceneObject* o = Owner() ? Owner()->Parent() : nullptr; o; o = o->Parent()) {
        if (UiWalkRecordOf(*o).canvas) return false;
    }
    return true;
}

float Canvas::ScaleFactor() const {
    const CanvasScaler* scaler = Owner() ? UiWalkRecordOf(*Owner()).scaler : nullptr;
    if (scaler && scaler->Enabled()) return scaler->ScaleFactorFor(gScreen);
    return Positive(scaleFactor);
}

Vector2 Canvas::Size() const { return gScreen / ScaleFactor(); }

UiFrame Canvas::RootFrame() const {
    const Vector2 size = Size();
    Vector2 pivot{0.5f, 0.5f};
    if (const RectTransform* rt = Owner() ? UiWalkRecordOf(*Owner()).rect : nullptr) pivot = rt->pivot;
    UiFrame f;
    f.origin = {size.x * pivot.x, size.y * pivot.y};
    // The rectangle is relative to the pivot: size 720 x 1280 with pivot (0.5, 0.5) gives origin
    // (360, 640) and a corner at (-360, -640).
    f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return f;
}

Vector2 Canvas::ScreenSize() { return gScreen; }

void Canvas::SetScreenSize(Vector2 size) {
    if (std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0 && size.y > 0) gScreen = size;
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return Positive(scaleFactor);
    const float rw = Positive(referenceResolution.x), rh = Positive(referenceResolution.y);
    const float match = std::fmin(std::fmax(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0, 0.f), 1.f);
    const float logW = std::log2(Positive(screen.x) / rw);
    const float logH = std::log2(Positive(screen.y) / rh);
    // Blending logarithms makes opposite ratios cancel: a 1440 x 640 screen against 720 x 1280
    // gives logs 1 and -1, so match 0.5 yields a scale of 1.
    return Positive(std::exp2(logW + (logH - logW) * match));
}

}  // namespace engine
