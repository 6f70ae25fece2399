// A screen made by a script with the engine API: objects, widgets, clicks, input, preferences.
#include <string>

#include "engine/core/process_reset.h"
#include "engine/input/input.h"
#include "engine/luabind/frame_loop.h"
#include "engine/paths/paths.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "lua_fixture.h"
#include "support/temp_dir.h"

namespace {

// The writable data folder is a temporary one for each test, so whatever a script saves stays out
// of the user's own folder and out of the next test.
class ScriptScreen : public testsupport::LuaTest {
protected:
    void SetUp() override { engine::Paths::SetWritableDataFolder(dir_.Str()); }
    // The fixture is torn down first, then the process-wide state is reset, which also drops the
    // folder override. dir_ is a member and is still there during both steps.
    void TearDown() override {
        LuaTest::TearDown();
        engine::ResetProcessState();
    }
    testsupport::TempDir dir_;
};

TEST_F(ScriptScreen, AScriptBuildsAMenuAndHandlesItsButton) {
    // Everything but clicks is local to the chunk, and the click handler keeps text and play alive
    // as upvalues. The coin count starts at 5 because nothing is stored yet and GetInt falls back
    // to its second argument.
    lua_.DoString(R"(
        local root = SceneObject.New("Menu")
        local label = SceneObject.New("Label", root)
        local text = label:AddComponent("Text")
        text.text = "Coins: " .. PrefStore.GetInt("coins", 5)
        text.color = Color.New(1, 0.5, 0, 1)
        local play = SceneObject.New("Play", root)
        play.tag = "MenuButton"
        play.transform.localPosition = Vector3.New(0, -40, 0)
        local button = play:AddComponent("Button")
        clicks = 0
        button.onClick:Add(function()
            clicks = clicks + 1
            PrefStore.SetInt("coins", PrefStore.GetInt("coins", 5) + 1)
            text.text = "Coins: " .. PrefStore.GetInt("coins")
            if clicks == 2 then play:SetActive(false) end
        end)
    )");
    engine::SceneObject* play = engine::SceneObject::Find("Menu/Play");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->Tag(), "MenuButton");
    auto* button = play->GetComponent<engine::Button>();
    auto* text = engine::SceneObject::Find("Menu/Label")->GetComponent<engine::Text>();
    ASSERT_TRUE(button && text);
    EXPECT_EQ(text->GetText(), "Coins: 5");
    EXPECT_FLOAT_EQ(text->GetColor().g, 0.5f);
    // The first press stores 6, the second stores 7 and hides the button as clicks reaches 2. The
    // third is turned down without running the handler, so the label and the store both stay at 7.
    EXPECT_TRUE(button->Press());
    EXPECT_TRUE(button->Press());
    EXPECT_FALSE(button->Press()) << "the script hid the button";
    EXPECT_EQ(text->GetText(), "Coins: 7");
    EXPECT_EQ(engine::PrefStore::Shared().GetInt("coins"), 7);
    // The tag is still set, but the search by tag passes over an inactive object.
    EXPECT_EQ(Eval<std::string>("return SceneObject.FindWithTag('MenuButton') == nil and 'hidden' or 'shown'"),
              "hidden");
}

TEST_F(ScriptScreen, ScriptsReadInputAndTime) {
    // seen is a global so that the later chunks and the final Eval can reach it.
    lua_.DoString(R"(
        seen = {}
        local loop = SceneObject.New("Loop"):AddComponent("LuaFrameLoop")
    )");
    auto* loop = engine::SceneObject::Find("Loop")->GetComponent<engine::lua::LuaFrameLoop>();
    // The script creates the component, and C++ gives it the VM before the second chunk adds its
    // handler to FrameLoop.
    loop->SetState(&lua_);
    lua_.DoString(R"(
        FrameLoop.OnUpdate:Add(function(dt)
            if Input.GetKeyDown(KeyCode.Space) then seen[#seen + 1] = "space@" .. Time.frameCount end
            if Input.GetPointerDown() then seen[#seen + 1] = "tap@" .. Input.pointerPosition.x end
        end)
    )");
    // Space goes down before frame 1 and the pointer before frame 2, which gives space@1 and
    // tap@12. The third frame adds nothing, because both "down" queries are true only in the frame
    // that sees the press.
    engine::Input::PressKey(engine::KeyCode::Space);
    Eng().Frame();
    engine::Input::PressPointer({12, 3});
    Eng().Frame();
    Eng().Frame();
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ' ')"), "space@1 tap@12");
}

}  // namespace
