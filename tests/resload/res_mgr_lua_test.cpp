// ResMgr's script forms called from Lua.
#include <gtest/gtest.h>

#include "engine/asset/asset_locator.h"
#include "engine/core/process_reset.h"
#include "engine/luabind/lua_state.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/res_mgr.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

class ResMgrFromLua : public testsupport::EngineTest {
protected:
    // Bundles are written before InitSync reads them, and the bindings come last, once the
    // managers the scripts call are ready.
    void SetUp() override {
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
        tree_.Bundle("ui.ab", {{"Panel.prefab", R"({"name": "Panel"})"}, {"words.txt", "hello"}});
        tree_.WriteManifest();
        LoadABMgr::Instance()->InitSync();
        lua_.BindAll();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    std::string Run(const std::string& code) {
        engine::lua::LuaRef r = lua_.DoString(code);
        // The result goes onto the Lua stack to be converted and is popped again, so repeated runs
        // leave the stack level. The text is copied before the pop because the pointer belongs to
        // Lua. A result that is neither string nor number gives "(nil)".
        r.Push(lua_.L());
        std::string out = lua_tostring(lua_.L(), -1) ? lua_tostring(lua_.L(), -1) : "(nil)";
        lua_pop(lua_.L(), 1);
        return out;
    }

    testsupport::TempDir dir_;
    testsupport::BundleTree tree_{dir_.Path() / "packaged" / "Res"};
    // Declared last and so destroyed first, while the bundle tree and its folder still exist.
    engine::lua::LuaState lua_;
};

TEST_F(ResMgrFromLua, TheFunctionGetsTheTemplateOrNil) {
    // The first call adds "Panel", the second gets nil and adds "nil", and the third has no
    // function to call. The copy's name follows after a space, giving "Panel,nil Panel".
    EXPECT_EQ(Run(R"(
        local got = {}
        ResMgr.Instance:Load("UI/Panel", "Panel", function(p) got[#got + 1] = p and p.name or "nil" end)
        ResMgr.Instance:Load("UI/Missing", "", function(p) got[#got + 1] = p and p.name or "nil" end)
        ResMgr.Instance:Load("UI/Panel", "")   -- no function: nothing to call
        local copy = Object.Instantiate(LoadABMgr.Instance:LoadPrefabSync("UI/Panel"))
        return table.concat(got, ",") .. " " .. copy.name
    )"),
              "Panel,nil Panel");
    // Only the missing prefab warns; leaving out the function is not a failure.
    EXPECT_EQ(log_.Count(engine::LogType::Warning, "加载资源失败:UI/Missing"), 1);
}

TEST_F(ResMgrFromLua, CacheLoadTakesTheTypeAsAClassOrAName) {
    // The class, its name as a string and LoadObj with a nil type must all reach the same text
    // asset, hence three times "hello".
    EXPECT_EQ(Run(R"(
        local texts = {}
        ResMgr.Instance:CacheLoad("UI/words", "", TextAsset, function(t) texts[#texts + 1] = t.text end)
        ResMgr.Instance:CacheLoad("UI/words", "", "TextAsset", function(t) texts[#texts + 1] = t.text end)
        ResMgr.Instance:LoadObj("UI/words", "", nil, function(t) texts[#texts + 1] = t.text end)
        return table.concat(texts, ",")
    )"),
              "hello,hello,hello");
    // A scene object asked for is its template, by class or by name; a nil callback is none.
    EXPECT_EQ(Run(R"(
        local got = {}
        ResMgr.Instance:CacheLoad("UI/Panel", "", SceneObject, function(p) got[#got + 1] = tostring(p):match("^%a+") .. ":" .. p.name end)
        ResMgr.Instance:CacheLoad("UI/Panel", "", "SceneObject", function(p) got[#got + 1] = p.name end)
        ResMgr.Instance:CacheLoad("UI/Panel", "", SceneObject, nil)
        ResMgr.Instance:Load("UI/Panel", "", nil)
        return table.concat(got, ",")
    )"),
              "Prefab:Panel,Panel");
    // Checked before the failing call below, so it covers the nil callbacks and both ways of
    // naming a type.
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
    // An unknown type name is raised as a Lua error and reaches C++ as an exception from DoString;
    // FAIL is reached only if nothing was thrown.
    try {
        lua_.DoString("ResMgr.Instance:CacheLoad('UI/words', '', 'NoSuchType', print)");
        FAIL() << "no error";
    } catch (const engine::lua::LuaException& e) {
        EXPECT_NE(e.Message().find("no class named 'NoSuchType'"), std::string::npos) << e.Message();
    }
}

}  // namespace
