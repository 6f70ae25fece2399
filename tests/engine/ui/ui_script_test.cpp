// The UI and pointer input as scripts see them: a script lays out a canvas with a button,
// presses it with the injected pointer, and reads touches and named buttons.
#include <string>

#include "engine/input/input.h"
#include "engine/luabind/lua_fixture.h"
#include "engine/ui/canvas.h"

namespace {

// Input state is shared by the whole process, so it is reset before the base teardown. Without
// that, touch 4, which the test never lifts, would still be down in the next test.
class UiScript : public testsupport::LuaTest {
protected:
    void TearDown() override {
        engine::Input::Reset();
        LuaTest::TearDown();
    }
};

TEST_F(UiScript, AScriptLaysOutAButtonAndPressesItThroughTheEventSystem) {
    engine::Canvas::SetScreenSize({200, 100});
    // Both anchors and the pivot sit at (0, 0), so the button covers x 10 to 60 and y 10 to 30,
    // and its rect is as wide as sizeDelta.x, 50.
    lua_.DoString(R"(
        SceneObject.New("events"):AddComponent("EventSystem")
        local canvas = SceneObject.New("canvas")
        canvas:AddComponent("Canvas")
        local play = SceneObject.New("play", canvas)
        local image = play:AddComponent("Image")
        local rt = play:GetComponent("RectTransform")
        rt.anchorMin = Vector2.New(0, 0)
        rt.anchorMax = Vector2.New(0, 0)
        rt.pivot = Vector2.New(0, 0)
        rt.anchoredPosition = Vector2.New(10, 10)
        rt.sizeDelta = Vector2.New(50, 20)
        clicks = 0
        play:AddComponent("Button").onClick:Add(function() clicks = clicks + 1 end)
        width = rt.rect.width
    )");
    EXPECT_EQ(Eval<double>("return width"), 50);
    // (30, 20) lies inside the button. The press and the release each need a frame of their own,
    // and the click is counted only after the release.
    lua_.DoString("Input.PressPointer(Vector2.New(30, 20))");
    Eng().Frame();
    EXPECT_TRUE(Eval<bool>("return Input.GetButtonDown('Fire1') and Input.GetMouseButton(0)"));
    EXPECT_TRUE(Eval<bool>("return EventSystem.current:IsPointerOverGameObject()"));
    lua_.DoString("Input.ReleasePointer()");
    Eng().Frame();
    EXPECT_EQ(Eval<double>("return clicks"), 1);

    lua_.DoString("Input.PressTouch(4, Vector2.New(3, 4))");
    Eng().Frame();
    EXPECT_EQ(Eval<double>("return Input.touchCount"), 1);
    // Packs two checks into one number: finger 4 in phase 0 gives 4 * 10 + 0 = 40. The touch is
    // looked up by index 0, not by its finger id.
    EXPECT_EQ(Eval<double>("local t = Input.GetTouch(0) return t.fingerId * 10 + t.phase"), 40 + 0);
    EXPECT_EQ(Eval<double>("return Input.GetTouch(0).position.y"), 4);
    ExpectError("Input.GetTouch('first')", "GetTouch");
}

}  // namespace
