// ResetProcessState: one call puts back every piece of process-wide state, each of which
// registered its own reset.
#include "engine/core/process_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/asset_locator.h"
#include "engine/core/main_thread_queue.h"
#include "engine/crash/crash_reporter.h"
#include "engine/gui/gui_style.h"
#include "engine/log/log.h"
#include "engine/native/url_opener.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "support/temp_dir.h"

namespace {

// A local static is built on first use, so a reset that is registered during static initialisation
// can use the list whatever order the globals are built in.
std::vector<std::string>& Order() {
    static std::vector<std::string> order;
    return order;
}

// Registered from a static initialiser, like the engine's own state.
const engine::ProcessReset kFirst{[] { Order().push_back("static"); }};

TEST(ProcessReset, ResetsRunLatestRegisteredFirstAndStayRegistered) {
    Order().clear();
    engine::OnProcessReset([] { Order().push_back("first use"); });
    engine::OnProcessReset(nullptr);  // nothing to run: ignored
    engine::ResetProcessState();
    // Asserted, not just expected, because the two lines below index into the list.
    ASSERT_GE(Order().size(), 2u);
    EXPECT_EQ(Order()[0], "first use");
    EXPECT_EQ(Order()[1], "static");

    Order().clear();
    // Run again without registering anything: the same two entries must come back, so a reset does
    // not use up the registrations.
    engine::ResetProcessState();
    EXPECT_EQ(Order(), (std::vector<std::string>{"first use", "static"}));
}

// Moves each setting away from its default, resets once, and then looks at every one. A new piece
// of process-wide state belongs in both halves.
TEST(ProcessReset, EveryPieceOfEngineStateIsPutBack) {
    testsupport::TempDir dir;
    // Read before the folder is changed, so the check compares with the real default on this
    // machine instead of a fixed path.
    const std::string defaultAppData = engine::Paths::AppDataFolder();
    int heard = 0;
    engine::Log::AddListener([&](const std::string&, const std::string&, engine::LogType) { ++heard; });
    engine::Log::SetFilter(engine::LogType::Error);
    engine::Log::SetEnabled(false);
    engine::Paths::SetAppDataFolder(dir.Str());
    engine::BuiltinResources::Register("Config/packageConfig", "{}");
    int looked = 0;
    engine::AssetLocator::Set([&](const std::string&, engine::AssetKind) -> std::shared_ptr<engine::Asset> {
        ++looked;
        return nullptr;
    });
    engine::GuiStyle::Current().labelFontSize = 40;
    engine::UrlOpener::StartRecording();
    engine::UrlOpener::OpenURL("https://example.org/");
    engine::CrashReporter::Init("app-1");
    bool ran = false;
    // Left in the queue on purpose; draining it before the reset would run the job and prove
    // nothing.
    engine::MainThreadQueue::Shared().Post([&] { ran = true; });
    std::vector<engine::ContentIssue> issues;
    ASSERT_TRUE(
        engine::Layers::Load(R"({"layers": {"8": "Ground"}, "ignoreCollisions": [["Ground", "Default"]]})", issues));
    engine::Physics2D::SetQueriesHitTriggers(false);

    engine::ResetProcessState();

    EXPECT_TRUE(engine::Log::Enabled());
    EXPECT_EQ(engine::Log::Filter(), engine::LogType::Log);
    // An error would have passed even the filter set above, so silence here means that the
    // listener is gone and not that the message was filtered out.
    engine::Log::Error("after the reset");
    EXPECT_EQ(heard, 0) << "listeners of the last test are gone";
    EXPECT_EQ(engine::Paths::AppDataFolder(), defaultAppData);
    EXPECT_EQ(engine::BuiltinResources::LoadText("Config/packageConfig"), std::nullopt);
    // The result does not matter; the call is there to show that the old locator function is no
    // longer asked.
    engine::AssetLocator::Find("a/b", engine::AssetKind::TextAsset);
    EXPECT_EQ(looked, 0);
    EXPECT_EQ(engine::GuiStyle::Current().labelFontSize, 0);
    EXPECT_TRUE(engine::UrlOpener::Recorded().empty());
    EXPECT_FALSE(engine::CrashReporter::IsInitialised());
    // Runs whatever is still queued, so the flag staying false shows that the reset dropped the
    // job and did not merely delay it.
    engine::MainThreadQueue::Shared().Drain();
    EXPECT_FALSE(ran) << "work queued for an engine that is gone is dropped";
    EXPECT_EQ(engine::Layers::NameToLayer("Ground"), -1);
    // Asked by number, because the name Ground, which stood for layer 8, no longer resolves.
    EXPECT_FALSE(engine::Layers::GetIgnoreLayerCollision(8, 0));
    EXPECT_TRUE(engine::Physics2D::QueriesHitTriggers());
}

}  // namespace
