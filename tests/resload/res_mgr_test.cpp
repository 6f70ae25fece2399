// ResMgr: the script forms always call back (with null for nothing), the native forms only
// when something was found.
#include "resload/res_mgr.h"

#include "engine/asset/asset_locator.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/process_reset.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using engine::LogType;

class ResMgrTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
        tree_.Bundle("ui.ab", {{"Panel.prefab", R"({"name": "Panel", "children": [{"name": "Title"}]})"},
                               {"pic.png", testsupport::PngBytes(2, 2)},
                               {"words.txt", "hello"}});
        tree_.WriteManifest();
        LoadABMgr::Instance()->InitSync();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }

    // A script function: records each call's argument.
    ScriptCallback Recorder() {
        // Null values are recorded too, so the size of calls_ counts calls and not finds. The
        // callback captures the fixture and must not outlive it.
        return ScriptCallback([this](std::shared_ptr<engine::Object> value) { calls_.push_back(value); });
    }

    testsupport::TempDir dir_;
    testsupport::BundleTree tree_{dir_.Path() / "packaged" / "Res"};
    std::vector<std::shared_ptr<engine::Object>> calls_;
};

TEST_F(ResMgrTest, ScriptFormsCallBackWithWhatWasFoundOrWithNothing) {
    ResMgr& res = *ResMgr::Instance();
    res.Load("UI/Panel", "ignored", Recorder());
    // ASSERT rather than EXPECT, because the next line indexes the vector.
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Prefab>(calls_[0])) << "scripts get the template, not a copy";
    // No root object in the scene confirms that the script form did not instantiate the prefab.
    EXPECT_EQ(Eng().ActiveScene()->RootCount(), 0u);

    res.Load("UI/Missing", "", Recorder());
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_FALSE(calls_[1]);
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:UI/Missing"), 1);
    EXPECT_EQ(log_.Count(LogType::Warning), 1) << "one warning for a missing template";

    // LoadObj takes whatever the entry is; CacheLoad the type asked for.
    res.LoadObj("UI/pic", "", typeid(engine::Sprite), Recorder());
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Texture2D>(calls_.back())) << "LoadObj ignores the type";
    res.CacheLoad("UI/pic", "", typeid(engine::Sprite), Recorder());
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(calls_.back()));
    // Drops the warning left by UI/Missing, so the zero below speaks only of CacheLoad.
    log_.Clear();
    res.CacheLoad("UI/nothing", "", typeid(engine::TextAsset), Recorder());
    EXPECT_FALSE(calls_.back());
    EXPECT_EQ(log_.Count(LogType::Error, "加载ab出错UI/nothing"), 1) << "the bundle layer's error, no warning";
    EXPECT_EQ(log_.Count(LogType::Warning), 0);

    // An absent script function is simply not called.
    res.Load("UI/Panel", "", ScriptCallback());
    // The five are Panel, Missing, LoadObj, the sprite and the failed CacheLoad; the empty
    // callback adds none.
    EXPECT_EQ(calls_.size(), 5u);
}

TEST_F(ResMgrTest, NativeFormsCallBackOnlyWithSomething) {
    ResMgr& res = *ResMgr::Instance();
    std::vector<engine::SceneObject*> placed;
    auto keep = [&](engine::SceneObject* o) { placed.push_back(o); };
    // Unlike the script form, the native one places a new copy in the active scene on each call,
    // so two loads give two distinct roots with their children.
    res.Load("UI/Panel", "Panel", keep);
    res.Load("UI/Panel", "Panel", keep);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NE(placed[0], placed[1]);
    EXPECT_TRUE(placed[1]->FindChild("Title"));
    EXPECT_EQ(Eng().ActiveScene()->RootCount(), 2u);

    res.Load("UI/Missing", "", keep);
    // The missing prefab still logs its warning, but the callback is skipped and the count stays
    // at two.
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:UI/Missing"), 1);

    std::string text;
    // The lambda uses its pointer without a null check, which relies on native forms staying
    // silent when nothing is found.
    res.Load<engine::TextAsset>("UI/words", "", [&](std::shared_ptr<engine::TextAsset> t) { text = t->Text(); });
    EXPECT_EQ(text, "hello");
    bool called = false;
    res.Load<engine::TextAsset>("UI/none", "", [&](std::shared_ptr<engine::TextAsset>) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(ResMgrTest, TheKeptOperationsLeaveEveryBundleLoaded) {
    ResMgr& res = *ResMgr::Instance();
    res.Load("UI/Panel", "", Recorder());
    // Held by value, not by reference, so the comparison at the end is with the state before the
    // calls. Panel is loaded first so that ui.ab is in use.
    const auto before = LoadABMgr::Instance()->loadBundles;
    res.UnLoadCacheAB("ui.ab");
    res.UnLoadAssetBundle("ui.ab");
    res.LoadSubs("UI/pic", "", typeid(engine::Sprite), Recorder());
    res.LoadAssetBundleAsync("ui.ab", Recorder(), Recorder());
    EXPECT_EQ(LoadABMgr::Instance()->loadBundles, before);
    // The one call is the initial Load; LoadSubs and LoadAssetBundleAsync were given recorders
    // too, and any use of them would raise the count.
    EXPECT_EQ(calls_.size(), 1u) << "the operations without effect call nothing";
    EXPECT_EQ(log_.Count(LogType::Error) + log_.Count(LogType::Warning), 0);
}

}  // namespace
