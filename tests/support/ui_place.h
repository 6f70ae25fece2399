#pragma once
// UI objects placed for tests: PlaceUi puts one at `r` of its parent, counted from the parent's
// bottom-left corner (anchors and pivot at (0, 0), the rectangle's position and size; a
// RectTransform is added if missing). CanvasTest is a 400 x 200 screen with one root canvas.

#include "engine/core/rect.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"

namespace testsupport {

inline engine::SceneObject* PlaceUi(engine::SceneObject* o, engine::Rect r) {
    auto* rt = o->GetComponent<engine::RectTransform>();
    if (!rt) rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return o;
}

class CanvasTest : public EngineTest {
protected:
    void SetUp() override {
        engine::Canvas::SetScreenSize({400, 200});
        canvasObject = engine::SceneObject::Create("canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }
    static engine::SceneObject* Place(engine::SceneObject* o, engine::Rect r) { return PlaceUi(o, r); }

    engine::SceneObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace testsupport
