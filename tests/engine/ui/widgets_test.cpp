/*
 * Checks the rules that the button, image and text components keep when driven straight from C++,
 * with no canvas or pointer. Each test builds a small scene, changes one condition at a time and
 * reads the widget's answer back. Hiding can come from a parent, from the object itself, from the
 * component or from its alpha.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"

namespace {

class WidgetsTest : public testsupport::EngineTest {};

TEST_F(WidgetsTest, AButtonIsPressedOnlyWhenItCanBeSeenAndIsInteractable) {
    engine::SceneObject* panel = engine::SceneObject::Create("panel");
    auto* button = engine::SceneObject::Create("button", panel)->AddComponent<engine::Button>();
    int clicks = 0;
    button->OnClick().Add([&] { ++clicks; });
    EXPECT_TRUE(button->Press());
    panel->SetActive(false);
    EXPECT_FALSE(button->Pressable());
    EXPECT_FALSE(button->Press());
    panel->SetActive(true);
    button->SetInteractable(false);
    EXPECT_FALSE(button->Press());
    // Interactable goes back on first, so the next refusal can come only from the disabled
    // component.
    button->SetInteractable(true);
    button->SetEnabled(false);
    EXPECT_FALSE(button->Press());
    // Only the first press ran the handler; the three refused ones added nothing.
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, FillAmountStaysBetweenZeroAndOne) {
    auto* image = engine::SceneObject::Create("bar")->AddComponent<engine::Image>();
    EXPECT_FLOAT_EQ(image->FillAmount(), 1);
    // NaN must end as 0. It fails every ordered comparison, so a plain min and max clamp could let
    // it through.
    const struct { float in, out; } cases[] = {{0.25f, 0.25f}, {-1, 0}, {3, 1}, {std::nanf(""), 0}, {INFINITY, 1}};
    for (const auto& c : cases) {
        image->SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(image->FillAmount(), c.out) << c.in;
    }
}

TEST_F(WidgetsTest, AGraphicIsVisibleWhenActiveEnabledAndNotTransparent) {
    engine::SceneObject* o = engine::SceneObject::Create("label");
    auto* text = o->AddComponent<engine::Text>();
    text->SetText("本次下载");
    EXPECT_TRUE(text->Visible());
    text->SetAlpha(0);
    EXPECT_FALSE(text->Visible());
    text->SetAlpha(1);
    o->SetActive(false);
    EXPECT_FALSE(text->Visible());
    EXPECT_EQ(text->GetText(), "本次下载");
}

}  // namespace
