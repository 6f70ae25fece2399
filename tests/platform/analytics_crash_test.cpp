/*
 * Checks that starting crash reporting through BuglyIniter configures CrashReporter from the
 * registered package config, and that the analytics manager accepts calls without starting itself.
 * The fixture supplies a writable folder and a config with an app id before each test. The tests
 * then call the singletons and read the results back from CrashReporter's static state, its client
 * log and report file, or the captured engine log. That state is process-wide, so it is reset
 * after each test.
 */
#include "engine/core/process_reset.h"
#include "engine/crash/crash_reporter.h"
#include "engine/gui/gui_style.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "platform/bugly_initer.h"
#include "platform/thinking_analytics_mgr.h"
#include "resload/res_config.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using engine::CrashReporter;

namespace {

class CrashReportingStart : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Paths::SetWritableDataFolder(data_.Str());
        engine::BuiltinResources::Register("Config/packageConfig", R"({"buglyAppId":"0a1b2c3d4e"})");
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Several tests compare absolute state, such as the whole client log or an isInit that is
        // still false, so nothing may carry over from the test before. The temp folder still
        // exists here, because fixture members are destroyed only after TearDown.
        engine::ResetProcessState();
    }
    testsupport::TempDir data_;
};

// Compared as a whole vector, so an extra, missing or reordered line fails the test.
const std::vector<std::string> kInitLines = {"[info] Bugly Start()", "[info] Init the bugly sdk",
                                             "[warning] Init bugly sdk done"};

TEST_F(CrashReportingStart, InitStartsTheClientInOrderAndRepeatsWhenCalledAgain) {
    BuglyIniter* initer = BuglyIniter::Instance();
    ASSERT_NE(initer, nullptr);
    EXPECT_EQ(initer->Owner()->Name(), "(singleton) BuglyIniter");

    initer->Init();
    EXPECT_TRUE(CrashReporter::IsInitialised());
    EXPECT_EQ(CrashReporter::AppId(), "0a1b2c3d4e");
    EXPECT_TRUE(CrashReporter::HandlerInstalled());
    EXPECT_EQ(CrashReporter::ReportLevel(), 5);
    EXPECT_EQ(CrashReporter::SceneNumber(), 3450);
    EXPECT_EQ(CrashReporter::ClientLog(), kInitLines);

    initer->Init();
    std::vector<std::string> twice = kInitLines;
    // The second Init appends its three lines again, giving six in all. The source is kInitLines
    // because inserting a vector's own range into itself is not allowed.
    twice.insert(twice.end(), kInitLines.begin(), kInitLines.end());
    EXPECT_EQ(CrashReporter::ClientLog(), twice);
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(CrashReportingStart, ErrorsAreReportedOnTheirOwnOnceStartedButWarningsAreNot) {
    BuglyIniter::Instance()->Init();
    engine::Log::Warning("a warning stays local");
    engine::Log::Error("an error goes into the report");
    std::string reports;
    {
        std::ifstream in(CrashReporter::ReportFilePath());
        reports.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Finding the error also proves that the report was read; with an empty string the warning
    // check below would pass for nothing.
    EXPECT_NE(reports.find("an error goes into the report"), std::string::npos);
    EXPECT_EQ(reports.find("a warning stays local"), std::string::npos);
}

TEST_F(CrashReportingStart, AMissingAppIdIsLoggedAndTheClientStillStarts) {
    // Registered under the fixture's path, this must take the place of the config with the app id,
    // and do so before Init runs.
    engine::BuiltinResources::Register("Config/packageConfig", R"({"channel":"demo"})");
    BuglyIniter::Instance()->Init();
    EXPECT_EQ(log_.Count(engine::LogType::Error, "buglyAppId"), 1);
    EXPECT_TRUE(CrashReporter::IsInitialised());
}

TEST_F(CrashReportingStart, UserIdBeforeInitAndTheStyledGui) {
    BuglyIniter* initer = BuglyIniter::Instance();
    initer->SetUserID("player-7");
    EXPECT_EQ(CrashReporter::UserId(), "player-7");
    initer->Init();
    // Init must keep an id that was set before it.
    EXPECT_EQ(CrashReporter::UserId(), "player-7");

    initer->StyledGUI();
    const engine::GuiStyle& style = engine::GuiStyle::Current();
    EXPECT_EQ(style.color, engine::Color::Gray());
    EXPECT_EQ(style.labelFontSize, 20);
    EXPECT_EQ(style.buttonFontSize, 20);
}

TEST_F(CrashReportingStart, AnalyticsAcceptsEveryCallAndOnlyInitsChangeState) {
    ThinkingAnalyticsMgr* ta = ThinkingAnalyticsMgr::Instance();
    ASSERT_NE(ta, nullptr);
    EXPECT_FALSE(ta->isInit);
    const ThinkingAnalyticsMgr::Keys keys{"k1", "k2"};
    const ThinkingAnalyticsMgr::Values values{std::any(1), std::any(std::string("v"))};
    ta->SetSuperProperties("k", std::any{});
    ta->SetSuperPropertiesByArray(keys, {});
    ta->Login("");
    ta->Logout();
    ta->UserSet("k", values[0]);
    ta->UserSetOnce("k", values[1]);
    ta->UserSetTime("k", INT64_MIN);
    ta->UserSetOnceTime("k", INT64_MAX);
    // Keys and values may differ in length: here no keys with two values, elsewhere two keys with
    // no values.
    ta->UserSetByArray({}, values);
    ta->UserSetOnceByArray(keys, values);
    ta->UserAdd("k", -1);
    ta->Track("e", "k", std::any{});
    ta->TrackList("e", "k", values);
    ta->TrackByArray("", keys, {});
    ta->TrackSetDatas(keys, values);
    ta->TrackSet("k", values[0]);
    ta->TrackSetList("k", {});
    ta->TrackUp("e");
    ta->EnableAutoTrack(ThinkingAnalyticsMgr::ALL);
    EXPECT_FALSE(ta->isInit);
    // Checks the entire log, so none of the calls above may write even an info line.
    EXPECT_TRUE(log_.Messages().empty());

    ta->InitSuperProperties();
    EXPECT_TRUE(ta->isInit);
}

}  // namespace
