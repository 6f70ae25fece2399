/*
 * Drives the crash reporter's settings, client log and report file inside the test process,
 * without a real crash. Messages written to the engine log reach the reporter once it is
 * initialised; those at or above the report level are added to one file in the data folder, which
 * the tests read back as text. The reporter keeps its state for the whole process, so the fixture
 * points it at a temporary folder first and resets it after each test. Warnings are collected on
 * the side to show when a value was corrected or found invalid.
 */
#include "engine/crash/crash_reporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::CrashReporter;
using engine::LogType;

class CrashReporterTest : public ::testing::Test {
protected:
    // The folder is set before anything can be reported, so that the files land in the temporary
    // folder.
    void SetUp() override {
        engine::Paths::SetWritableDataFolder(tmp.Str());
        engine::Log::AddListener([this](const std::string& text, const std::string&, LogType type) {
            if (type == LogType::Warning) warnings.push_back(text);
        });
    }
    // Before the members go: the log listener above writes to them.
    void TearDown() override { engine::ResetProcessState(); }
    // Reads the file anew on each call; a string kept from an earlier call does not show later
    // reports.
    std::string Reports() const { return testsupport::ReadFile(CrashReporter::ReportFilePath()); }

    testsupport::TempDir tmp;
    std::vector<std::string> warnings;
};

TEST_F(CrashReporterTest, ClientLogKeepsTheLastLinesWithTheirLevel) {
    // The index is the numeric level, from 0 for log to 6 for exception.
    const char* names[] = {"log", "debug", "info", "warning", "assert", "error", "exception"};
    for (int i = 0; i < 250; ++i) CrashReporter::Log(i % 7, "line " + std::to_string(i));
    const auto lines = CrashReporter::ClientLog();
    ASSERT_EQ(lines.size(), CrashReporter::kClientLogLines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int i = static_cast<int>(k) + 50;  // the oldest 50 fell out
        EXPECT_EQ(lines[k], std::string("[") + names[i % 7] + "] line " + std::to_string(i));
    }
    EXPECT_TRUE(warnings.empty());

    // Out-of-range levels are kept at the nearest level, with a warning.
    CrashReporter::Log(-4, "too low");
    CrashReporter::Log(99, "too high");
    // The two newest entries: -4 was raised to level 0 and 99 lowered to level 6.
    EXPECT_EQ(CrashReporter::ClientLog().end()[-2], "[log] too low");
    EXPECT_EQ(CrashReporter::ClientLog().back(), "[exception] too high");
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(CrashReporterTest, SettingsAndReset) {
    EXPECT_FALSE(CrashReporter::IsInitialised());
    EXPECT_EQ(CrashReporter::ReportLevel(), static_cast<int>(engine::CrashLevel::Exception));

    struct IdCase {
        const char* id;
        bool valid;
    };
    // A valid id has exactly ten hex digits in either case. The bad ones have nine, eleven, two
    // letters outside the hex range, or nothing at all.
    const IdCase ids[] = {{"0123456789", true},   {"abcDEF0a9f", true},  {"012345678", false},
                          {"01234567890", false}, {"01234567xz", false}, {"", false}};
    for (const IdCase& c : ids) {
        SCOPED_TRACE(c.id);
        // Cleared for each id, so that the count below belongs to this Init alone.
        warnings.clear();
        CrashReporter::Init(c.id);
        EXPECT_TRUE(CrashReporter::IsInitialised());  // a bad id still initialises
        // A later Init replaces the id, and an invalid id is stored as given.
        EXPECT_EQ(CrashReporter::AppId(), c.id);
        EXPECT_EQ(warnings.size(), c.valid ? 0u : 1u);
    }

    // Levels run from 0 to 6; -1 and 7 are moved to the nearest end.
    const std::pair<int, int> levels[] = {{0, 0}, {3, 3}, {6, 6}, {-1, 0}, {7, 6}};
    for (const auto& [given, kept] : levels) {
        CrashReporter::SetReportLevel(given);
        EXPECT_EQ(CrashReporter::ReportLevel(), kept) << given;
    }

    CrashReporter::SetUserId("user-42");
    CrashReporter::SetSceneNumber(3);
    CrashReporter::Log(2, "hello");
    EXPECT_EQ(CrashReporter::UserId(), "user-42");
    EXPECT_EQ(CrashReporter::SceneNumber(), 3);
    EXPECT_EQ(CrashReporter::ReportFolder(), tmp.Str() + "/crash");

    CrashReporter::Reset();
    EXPECT_FALSE(CrashReporter::IsInitialised());
    EXPECT_EQ(CrashReporter::AppId(), "");
    EXPECT_EQ(CrashReporter::UserId(), "");
    EXPECT_EQ(CrashReporter::SceneNumber(), 0);
    EXPECT_EQ(CrashReporter::ReportLevel(), CrashReporter::kDefaultReportLevel);
    EXPECT_TRUE(CrashReporter::ClientLog().empty());
    EXPECT_FALSE(CrashReporter::HandlerInstalled());
}

TEST_F(CrashReporterTest, EngineLogAtOrAboveTheReportLevelIsReported) {
    struct Case {
        int level;
        LogType type;
        bool reported;
    };
    // The pairs pin each type's level from both sides. Log, for example, is reported at 2 but not
    // at 3, so it counts as level 2, and an assert ranks below an error.
    const Case cases[] = {
        {5, LogType::Error, true},     {5, LogType::Exception, true}, {5, LogType::Assert, false},
        {4, LogType::Assert, true},    {4, LogType::Warning, false},  {3, LogType::Warning, true},
        {3, LogType::Log, false},      {2, LogType::Log, true},       {6, LogType::Error, false},
        {6, LogType::Exception, true}, {0, LogType::Log, true},
    };
    CrashReporter::Init("0123456789");
    CrashReporter::SetUserId("user-7");
    CrashReporter::SetSceneNumber(4);
    CrashReporter::Log(2, "client line before");
    int n = 0;
    for (const Case& c : cases) {
        // A new text per case keeps repeats from being collapsed. The line break in the search
        // below stops "message-1" from matching "message-10".
        const std::string text = "message-" + std::to_string(n++);
        SCOPED_TRACE(text);
        CrashReporter::SetReportLevel(c.level);
        engine::Log::Write(c.type, text);
        EXPECT_EQ(Reports().find("message: " + text + "\n") != std::string::npos, c.reported);
    }
    // Each entry carries the ids and the client log.
    const std::string reports = Reports();
    const std::size_t at = reports.find("message: message-0\n");
    // Cuts out one entry: back from the message to the nearest header, then forward to the closing
    // line. Searching forward from the message skips the header's own equals signs.
    const std::size_t start = reports.rfind("==== report", at);
    const std::string entry = reports.substr(start, reports.find("====\n", at) - start);
    for (const char* part : {"level: error (5)", "app id: 0123456789", "user id: user-7", "scene: 4",
                             "stack trace:", "[info] client line before"}) {
        EXPECT_NE(entry.find(part), std::string::npos) << part << "\n" << entry;
    }
}

TEST_F(CrashReporterTest, NothingIsReportedBeforeInitOrAfterReset) {
    // The lowest level lets everything through, so the missing file can only be due to the missing
    // Init.
    CrashReporter::SetReportLevel(0);
    engine::Log::Error("before init");
    EXPECT_FALSE(fs::exists(CrashReporter::ReportFilePath()));

    CrashReporter::Init("0123456789");
    CrashReporter::Init("0123456789");  // a second Init does not report twice
    engine::Log::Error("while on");
    const std::string reports = Reports();
    // First and last position agree when the text stands in the file once.
    EXPECT_EQ(reports.find("message: while on"), reports.rfind("message: while on"));

    CrashReporter::Reset();
    engine::Log::Error("after reset");
    EXPECT_EQ(Reports().find("after reset"), std::string::npos);
}

// A loop that fails every few milliseconds must not fill the data folder: repeats of one report
// become short lines at counts 2, 4, 8, ... and the file keeps only its newest entries.
TEST_F(CrashReporterTest, RepeatsCollapseAndTheReportFileStaysWithinItsCap) {
    CrashReporter::Init("0123456789");
    CrashReporter::SetReportLevel(5);
    // 200 lines of about 300 characters add some 60 KB to each whole entry, so a few dozen entries
    // are enough to pass the cap.
    for (int i = 0; i < 200; ++i) CrashReporter::Log(2, std::string(300, 'c'));  // a full client log
    // The two messages alternate, so neither equals the one just before it: collapsing them takes
    // a count per message, not a comparison with the last report.
    for (int i = 0; i < 1000; ++i) {
        engine::Log::Error("下载错误 the same failure");
        engine::Log::Error("下载完成,但有错误需要重新下载");
    }
    std::string reports = Reports();
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = reports.find(what); at != std::string::npos; at = reports.find(what, at + 1)) ++n;
        return n;
    };
    // Each message gets one whole entry, for its first occurrence; the next doubling after 512
    // would be 1024, beyond the 1000 rounds.
    EXPECT_EQ(count("==== report "), 2);
    EXPECT_EQ(count("==== repeat "), 2 * 9);  // 2, 4, ..., 512
    EXPECT_NE(reports.find("seen 512 times: 下载错误 the same failure\n"), std::string::npos);

    // Distinct reports past the cap: only the newest stay, each whole.
    for (int i = 0; i < 40; ++i) engine::Log::Error("failure number " + std::to_string(i));
    reports = Reports();
    EXPECT_LE(reports.size(), CrashReporter::kReportFileMax);
    // Searching backwards from position 0 tests for a prefix: the file must begin with a header,
    // not in the middle of an entry that was cut.
    EXPECT_EQ(reports.rfind("==== report ", 0), 0u);
    EXPECT_NE(reports.find("message: failure number 39\n"), std::string::npos);
    EXPECT_EQ(reports.find("message: failure number 0\n"), std::string::npos);
    EXPECT_EQ(reports.substr(reports.size() - 5), "====\n");
}

TEST_F(CrashReporterTest, UnwritableReportFileIsLoggedWithoutLooping) {
    std::vector<std::string> errors;
    engine::Log::AddListener([&](const std::string& text, const std::string&, LogType type) {
        if (type == LogType::Error) errors.push_back(text);
    });
    // A plain file with the folder's name makes it impossible to create the folder or the report
    // in it.
    tmp.Write("crash", "a file where the folder should be");
    CrashReporter::Init("0123456789");
    CrashReporter::SetReportLevel(5);
    engine::Log::Error("cannot land");
    // The complaint is itself an error, at the level that gets reported; reporting it too would
    // fail again and log without end.
    ASSERT_EQ(errors.size(), 2u);  // the message itself, then one complaint about the file
    EXPECT_NE(errors[1].find("reports.txt"), std::string::npos);
}

}  // namespace
