#pragma once
// A 400 x 300 screen with one canvas of scale 1 and helpers to place UI objects on it.

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"

namespace uitest {

class UiTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Canvas::SetScreenSize({400, 300});
        canvasObject = engine::SceneObject::Create("canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Input::Reset();
        EngineTest::TearDown();
    }
    // A new object below `parent` (the canvas by default) at `r` from its bottom-left corner,
    // pivot `pivot`.
    engine::SceneObject* Make(const char* name, engine::Rect r, engine::SceneObject* parent = nullptr,
                              engine::Vector2 pivot = {0, 0}) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = pivot;
        rt->anchoredPosition = {r.x + pivot.x * r.width, r.y + pivot.y * r.height};
        rt->sizeDelta = {r.width, r.height};
        return o;
    }

    engine::SceneObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
