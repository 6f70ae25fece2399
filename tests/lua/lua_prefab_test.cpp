// Screens from content: a template holding a script component and UI widgets is placed, and the
// script finds the widgets the file set up.
#include <string>
#include <vector>

#include "engine/asset/prefab.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "lua/lua_component.h"
#include "lua_host_fixture.h"
#include "resload/load_ab_mgr.h"

namespace {

using engine::LogType;

// The menu piece: its script class, its table fields and three widgets, all from the file.
const char kMenuPrefab[] = R"({
  "name": "Menu",
  "components": [
    {"type": "Text", "fields": {"text": "Start", "color": [1, 0.5, 0, 1]}},
    {"type": "Image", "fields": {"fillAmount": 0.25, "type": 2, "fillMethod": 1, "fillOrigin": 1, "fillCenter": false}},
    {"type": "Button", "fields": {"interactable": true}},
    {"type": "LuaComponent", "fields": {"script": "MenuPanel", "table": {"title": "Main menu", "rows": [3, 4]}}}
  ],
  "children": [{"name": "Caption", "components": [{"type": "Text", "fields": {"text": "Hello"}}]}]
})";

// The script class behind the menu. Awake looks components up by class (Text) and by name
// ("Image"), then leaves what it read in the globals seen and settings, since the test can only
// fetch results through Lua(). It reads the image's settings before it overwrites two of them, so
// both states can be checked. The click listener closes over self and text, so the count stays
// with the instance: clicks starts at 0 in new, and the first press writes "Pressed 1".
const char kMenuPanel[] = R"(
MenuPanel = {}
MenuPanel.__index = MenuPanel
function MenuPanel.new(cls) return setmetatable({ clicks = 0 }, cls) end
function MenuPanel:Awake()
    local go = self.gameObject
    local text, image = go:GetComponent(Text), go:GetComponent("Image")
    local button, me = go:GetComponent(Button), go:GetComponent(LuaComponent)
    seen = table.concat({ text.text, tostring(image.fillAmount), tostring(button.interactable),
                          tostring(rawequal(me.table, self)), self.title, tostring(self.rows[1] + self.rows[2]),
                          go.transform:Find("Caption").gameObject:GetComponent(Text).text }, " ")
    settings = table.concat({ tostring(image.type), tostring(image.fillMethod), tostring(image.fillOrigin),
                              tostring(image.fillCenter) }, " ")
    image.fillOrigin = 0
    image.fillCenter = true
    button.onClick:Add(function() self.clicks = self.clicks + 1; text.text = "Pressed " .. self.clicks end)
end
function MenuPanel:OnEnable() enabled = (enabled or 0) + 1 end
return MenuPanel
)";

class LuaPrefab : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        // Main is empty, so the values the tests read back come from the component's script alone.
        Script("Lua/FrameWork/Game.lua", "function Main() end");
        Script("Lua/UI/MenuPanel.lua", kMenuPanel);
    }
};

TEST_F(LuaPrefab, AScriptComponentSeesTheTextImageAndButtonOfItsTemplate) {
    // The bundle ui.ab and the entry Menu.prefab together answer to the load path UI/Menu used
    // below.
    tree_.Bundle("ui.ab", {{"Menu.prefab", kMenuPrefab}});
    StartHost();
    engine::SceneObject* menu = LoadABMgr::Instance()->LoadGameObjectSync("UI/Menu");
    ASSERT_TRUE(menu);
    // In order: the text, the fill amount, the button's state, whether the component's table is
    // the very self that Awake got, the title, 3 + 4 from rows, and the child's text. The title
    // and rows come from the file, so they must be in the table before Awake runs.
    EXPECT_EQ(Lua("return seen"), "Start 0.25 true true Main menu 7 Hello");
    // The global starts as nil, so one call gives (nil or 0) + 1 = 1, and a second OnEnable would
    // show as 2.
    EXPECT_EQ(Lua("return tostring(enabled)"), "1") << "OnEnable once, after Awake";
    EXPECT_FLOAT_EQ(menu->GetComponent<engine::Text>()->GetColor().g, 0.5f);
    // The image's settings from the file, as the script read them, and as the script left them.
    EXPECT_EQ(Lua("return settings"), "2 1 1 false");
    const auto* image = menu->GetComponent<engine::Image>();
    // Type and fill method are still the file's numbers, 2 and 1, seen here as enum values. Origin
    // and centre are what Awake wrote: 1 became 0, and false became true.
    EXPECT_EQ(image->GetType(), engine::Image::Type::Filled);
    EXPECT_EQ(image->GetFillMethod(), engine::Image::FillMethod::Vertical);
    EXPECT_EQ(image->GetFillOrigin(), 0);
    EXPECT_TRUE(image->GetFillCenter());

    // The click listener the script added reaches the text the file made.
    ASSERT_TRUE(menu->GetComponent<engine::Button>()->Press());
    EXPECT_EQ(menu->GetComponent<engine::Text>()->GetText(), "Pressed 1");
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

// A script component that gets no table must not cost the object its other components: the load
// still succeeds, and the failure shows only in the log and in the empty table.
TEST_F(LuaPrefab, AScriptThatGivesNoObjectIsLoggedAndTheRestIsPlaced) {
    struct Case {
        const char* script;
        const char* logged;
    };
    // Two ways to fail: no script of that name exists, and a script that runs but returns a table
    // without new. Only the second gets a file below.
    const Case cases[] = {
        {"NoSuchPanel", "LuaComponent on 'Piece' (script \"NoSuchPanel\")"},
        {"Broken", "LuaComponent on 'Piece' (script \"Broken\"): the script gives no class with a new"},
    };
    Script("Lua/UI/Broken.lua", "Broken = { note = 'no constructor' } return Broken");
    std::vector<testsupport::ZipEntry> entries;
    // Each template is named after its script, so one string gives the entry name, the script
    // field and the load path. For "Broken" that is Broken.prefab, loaded as UI/Broken.
    for (const Case& c : cases)
        entries.push_back({std::string(c.script) + ".prefab",
                           std::string(R"({"name": "Piece", "components": [{"type": "Text"}, )") +
                               R"({"type": "LuaComponent", "fields": {"script": ")" + c.script + "\"}}]}"});
    tree_.Bundle("ui.ab", entries);
    StartHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        engine::SceneObject* piece = LoadABMgr::Instance()->LoadGameObjectSync(std::string("UI/") + c.script);
        ASSERT_TRUE(piece);
        EXPECT_TRUE(piece->GetComponent<engine::Text>());
        ASSERT_TRUE(piece->GetComponent<LuaComponent>());
        // The component itself stays on the object; only its table is missing.
        EXPECT_FALSE(piece->GetComponent<LuaComponent>()->table);
        // The log is not cleared between cases. The count still holds because each expected text
        // names its own script.
        EXPECT_EQ(log_.Count(LogType::Error, c.logged), 1);
    }
}

TEST_F(LuaPrefab, EveryComponentAScriptCanAddAFileCanHold) {
    StartHost();
    // Each type scripts can create by name is one the template reader knows, with its fields.
    const std::string text = R"({"name": "All", "components": [
        {"type": "Text"}, {"type": "Image"}, {"type": "RawImage", "fields": {"uvRect": [0, 0, 0.5, 0.5]}},
        {"type": "Button"}, {"type": "LuaComponent"}, {"type": "LuaFrameLoop"}, {"type": "TorvaneBehaviour"}]})";
    std::vector<engine::ContentIssue> issues;
    auto prefab = engine::Prefab::Read(text, issues);
    // Each issue becomes its own non-fatal failure, so one run lists every type or field the
    // reader rejects.
    for (const auto& i : issues) ADD_FAILURE() << i.message;
    ASSERT_TRUE(prefab);
    // The same seven types, now added by name from Lua. "Component" matches them all, as the total
    // of 9 shows. The width is 1 because this RawImage is new and has nothing to do with the 0.5
    // in the template above.
    EXPECT_EQ(Lua(R"(
        local go = SceneObject.New("Scripted")
        local names = {}
        for _, t in ipairs({ "Text", "Image", "RawImage", "Button", "LuaComponent", "LuaFrameLoop", "TorvaneBehaviour" }) do
            names[#names + 1] = go:AddComponent(t) and t or "-"
        end
        return #go:GetComponents("Component") .. " " .. tostring(go:GetComponent(RawImage).uvRect.width)
    )"),
              "9 1")
        << "the seven, the transform and the rect transform the graphics bring";
}

}  // namespace
