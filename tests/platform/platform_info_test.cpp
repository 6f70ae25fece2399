// TorvaneBehaviour.GetPlatformInfo and PlatformInfo over a real bundle holding (or lacking) the
// platform-information resource.
#include "platform/platform_info.h"

#include "engine/asset/asset_locator.h"
#include "engine/asset/component_registry.h"
#include "engine/core/process_reset.h"
#include "engine/paths/paths.h"
#include "platform/torvane_behaviour.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/res_mgr.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using engine::LogType;

// Every test gets its own temporary folder holding a packaged Res tree and a data folder. Nothing
// is written by SetUp itself, so a test decides whether the resource exists before it first asks
// for PlatformInfo.
class PlatformInfoTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
    }
    void TearDown() override {
        // The engine fixture is taken down first, while the folder settings made in SetUp still
        // stand; the process-wide state goes last.
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    // The order matters: the bundle is added before the manifest that lists it is written, and
    // InitSync then reads that manifest.
    void Content(const std::string& prefab) {
        tree_.Bundle("gameinfo.ab", {{"PlatformInfo.prefab", prefab}});
        tree_.WriteManifest();
        LoadABMgr::Instance()->InitSync();
    }
    int Roots(const std::string& name) {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of matches. Children such as
        // "Model" are not roots and do not count.
        for (engine::SceneObject* o : Eng().ActiveScene()->GetRootObjects()) n += o->Name() == name;
        return n;
    }

    testsupport::TempDir dir_;
    // Built from dir_, so dir_ has to stay declared above it.
    testsupport::BundleTree tree_{dir_.Path() / "packaged" / "Res"};
};

TEST_F(PlatformInfoTest, TheComponentsAreRegisteredForTemplates) {
    EXPECT_TRUE(engine::ComponentRegistry::Find("PlatformInfo"));
    EXPECT_TRUE(engine::ComponentRegistry::Find("TorvaneBehaviour"));
}

TEST_F(PlatformInfoTest, EachCallPlacesThreeCopiesAndReturnsANewComponent) {
    Content(R"({"name": "Device", "children": [{"name": "Model"}]})");
    auto* owner = engine::SceneObject::Create("Scroller")->AddComponent<TorvaneBehaviour>();
    PlatformInfo* first = owner->GetPlatformInfo();
    ASSERT_TRUE(first);
    // One call leaves three roots named "Device" and the second adds three more, giving 6. The
    // returned component sits on neither the caller's object nor the one returned before.
    EXPECT_EQ(Roots("Device"), 3);
    PlatformInfo* second = owner->GetPlatformInfo();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->Owner(), second->Owner());
    EXPECT_NE(first->Owner(), owner->Owner());
    EXPECT_EQ(Roots("Device"), 6);
    EXPECT_EQ(log_.Count(LogType::Warning) + log_.Count(LogType::Error), 0);
}

TEST_F(PlatformInfoTest, AMissingResourceStillGivesAComponentAfterThreeWarnings) {
    // An unrelated bundle gives InitSync a real manifest to read, so what fails is the lookup of
    // the resource and not the start of the bundle layer.
    tree_.Bundle("other.ab", {{"x.txt", "x"}});
    tree_.WriteManifest();
    LoadABMgr::Instance()->InitSync();
    auto* owner = engine::SceneObject::Create("Scroller")->AddComponent<TorvaneBehaviour>();
    const std::size_t before = Eng().ActiveScene()->RootCount();
    PlatformInfo* info = owner->GetPlatformInfo();
    ASSERT_TRUE(info);
    // One warning for each of the three placements, so a failed one does not stop the next.
    EXPECT_EQ(log_.Count(LogType::Warning, "加载资源失败:/GameInfo/PlatformInfo"), 3);
    EXPECT_EQ(Eng().ActiveScene()->RootCount(), before + 1) << "only the new holder object";
}

TEST_F(PlatformInfoTest, AResourceHoldingPlatformInfoIsNotPlacedFromItsOwnCopy) {
    // The template carries the very component that the placing code provides. The three copies
    // still appear, and each logs one error instead of placing further copies.
    Content(R"({"name": "Device", "components": [{"type": "PlatformInfo"}]})");
    auto* owner = engine::SceneObject::Create("Scroller")->AddComponent<TorvaneBehaviour>();
    ASSERT_TRUE(owner->GetPlatformInfo());
    EXPECT_EQ(Roots("Device"), 3) << "each placement stops at the copy's own PlatformInfo";
    EXPECT_EQ(log_.Count(LogType::Error, "holds a PlatformInfo component itself"), 3);
}

}  // namespace
