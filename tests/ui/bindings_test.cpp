// Every component of the screens can be added by name from a script and held by a prefab;
// a few members read and written from a script, and misuse raises an error naming the member.
#include <string>
#include <vector>

#include "engine/asset/prefab.h"
#include "engine/luabind/lua_fixture.h"
#include "engine/ui/canvas.h"

namespace {

// Component names as both scripts and prefabs spell them. They are pasted unescaped into Lua and
// JSON text, so an entry must be a plain identifier. A component that is not listed here is not
// covered by the loop below.
const char* const kComponents[] = {
    "Underline",
    "NonBreakSpaceTextComponent",
    "UIPolygon",
    "UIRawImgPolygon",
    "PolygonImage",
    "ButtonTweenAndSound",
    "ButtonCooldown",
    "ToggleExtend",
    "UIInputField",
    "ClickRect",
    "ReSetContentSizeFitter",
    "WindowAnimScript",
    "HorizontalFOVLock",
    "UIRefRoot",
    "FontBase",
    "FontGreen",
    "FontOrange",
    "UI3DModel",
    "SliceAnimation",
    "ScrollRectPlus",
    "ScrollerController",
    "CellView",
    "CustomGradient",
    "Gradient",
    "RawImageMoveUV",
    "RawImageUVGo",
    "SetFlowTexMaterial",
    "RadialBlurEffect",
    "PostEffectBase",
    "ImageLoad",
    "VirticalText",
    "AutoGridLayout",
    "SoldierCtrl",
    "TurnAnimMono",
    "SkeletonFigure",
    "GuideFly",
    "SwordFly",
    // engine pieces they stand on
    "ScrollRect",
    "RecyclingListView",
    "GridLayoutGroup",
    "ContentSizeFitter",
    "Toggle",
    "TweenPath",
};

class BindingsTest : public testsupport::LuaTest {};

TEST_F(BindingsTest, EveryComponentComesFromAScriptAndFromAPrefab) {
    engine::Canvas::SetScreenSize({400, 300});
    // The canvas is a global because each component is tried in a chunk of its own, and a local
    // would end with this one.
    lua_.DoString("canvas = SceneObject.New('canvas') canvas:AddComponent('Canvas')");
    for (const char* name : kComponents) {
        // For Toggle the chunk makes an object named Toggle under the canvas, adds the component
        // Toggle to it and looks it up again by the same name.
        const std::string code = "local go = SceneObject.New('" + std::string(name) +
                                 "', canvas)\n"
                                 "return go:AddComponent('" +
                                 name + "') ~= nil and go:GetComponent('" + name + "') ~= nil";
        EXPECT_EQ(ErrorOf(code), "") << name;
        std::vector<engine::ContentIssue> issues;
        // The name is spliced between two raw strings: Toggle gives {"name": "p", "components":
        // [{"type": "Toggle"}]}.
        auto prefab =
            engine::Prefab::Read(R"({"name": "p", "components": [{"type": ")" + std::string(name) + R"("}]})", issues);
        // The reader may have reported nothing, so the list is checked before its first message is
        // used.
        EXPECT_TRUE(prefab) << name << ": " << (issues.empty() ? "" : issues[0].message);
    }
}

TEST_F(BindingsTest, ScriptsSetTheSettingsAndMisuseNamesTheMember) {
    engine::Canvas::SetScreenSize({400, 300});
    // Results are left in globals for the checks after the chunk. Values that later steps change
    // are copied at once: sides and rotation are taken after the first DrawPolygon, because the
    // second one sets the polygon to 4 sides.
    lua_.DoString(R"(
        local canvas = SceneObject.New('canvas')
        canvas:AddComponent('Canvas')
        local go = SceneObject.New('shape', canvas)
        poly = go:AddComponent('UIPolygon')
        poly:DrawPolygon(6, {1, 0.5, 1, 0.5, 1, 0.5, 1}, 30)
        sides, rotation = poly.sides, poly.rotation
        poly:DrawPolygon(4)
        field = SceneObject.New('name', canvas):AddComponent('UIInputField')
        kept = field:Type('ok\u{2705}')
        emoji = field:CheckIsEmoji('\u{1F600}')
        field:ClearPatterns()
        field.characterLimit = 4
        field.onSubmit:Add(function(t) submitted = t end)
        field.onEndEdit:Add(function(t) ended = t .. '!' end)
        field:ActivateInputField()
        focused = field.isFocused
        field:Type('abc')  -- two of them fit
        field:Backspace()
        field:Submit()
        grad = SceneObject.New('g', canvas):AddComponent('CustomGradient')
        grad.topColor = Color.New(1, 0, 0, 1)
        top = grad.topColor.r
        go2 = SceneObject.New('uv', canvas)
        go2:AddComponent('RawImage')
        uv = go2:AddComponent('RawImageUVGo')
        uv.IsStop = true
        uv.Speed = 2
        go2:GetComponent('RawImage'):SetGray(false, '')
        anim = SceneObject.New('bird', canvas):AddComponent('SliceAnimation')
        anim:AddAnimation('fly', '', true, 0.1, {})
        anim:AddAnimation('land', 'fly', false, 0.2, {})
        UIExtend.SetGray(go2:GetComponent('RawImage'), false, '')
    )");
    EXPECT_EQ(Eval<double>("return sides"), 6);
    EXPECT_EQ(Eval<double>("return rotation"), 30);
    EXPECT_EQ(Eval<double>("return poly.sides"), 4);
    // The field drops the emoji from the typed text and keeps the letters. CheckIsEmoji is asked
    // separately about another one.
    EXPECT_EQ(Eval<std::string>("return kept"), "ok");
    EXPECT_TRUE(Eval<bool>("return emoji"));
    EXPECT_TRUE(Eval<bool>("return focused"));
    // The field held ok when the limit became 4, so typing abc adds only ab and gives okab; the
    // backspace takes the b, and oka is submitted.
    EXPECT_EQ(Eval<std::string>("return submitted"), "oka");
    // Submitting also ends the edit: the second handler got the same text, and the field has lost
    // the focus it reported while active.
    EXPECT_EQ(Eval<std::string>("return ended"), "oka!");
    EXPECT_FALSE(Eval<bool>("return field.isFocused"));
    EXPECT_EQ(Eval<double>("return top"), 1);
    EXPECT_EQ(Eval<double>("return uv.Speed"), 2);
    EXPECT_EQ(Eval<double>("return anim.animationCount"), 2);
    // The animation was added with an empty sprite list, yet selecting it by name still works,
    // since this call does not have to show a sprite.
    lua_.DoString("anim:PlayAnimationNamePass('land')");
    EXPECT_EQ(Eval<std::string>("return anim:GetPlayAnimationName()"), "land");
    // Checked before the deliberate misuse below, so it covers only the correct calls above.
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);  // Graphic's second declaration added to it quietly
    EXPECT_EQ(Eval<double>("return SceneObject.Find('shape'):GetComponent('UIPolygon').alpha"), 1);
    // The second argument is the member that the error text has to name. The cases cover text
    // given to a number, a table given to a flag, writing a property that could be read above, and
    // a method called with a wrong argument.
    ExpectError("poly.sides = 'many'", "sides");
    ExpectError("uv.IsStop = {}", "IsStop");
    ExpectError("field.isFocused = true", "isFocused");
    ExpectError("poly:DrawPolygon('six')", "DrawPolygon");
    ExpectError("SceneObject.Find('canvas'):AddComponent('VirticalText').lineSpacing = 3", "lineSpacing");
}

}  // namespace
