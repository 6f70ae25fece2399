#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/luabind/lua_state.h"
#include "logsystem/file_log.h"
#include "logsystem/log_debug.h"
#include "logsystem/log_fixture.h"
#include "logsystem/logger_manager.h"

namespace fs = std::filesystem;
using LogSystem::FileLog;
using LogSystem::LogDebug;
using LogSystem::LoggerManager;

namespace {

constexpr std::uintmax_t kLimit = FileLog::MaxLength;

class FileLogTest : public logtest::LogTest {
protected:
    // Files of the ring with `sizes` bytes each (no line ends, so no header is taken for one).
    void MakeRing(const std::vector<std::uintmax_t>& sizes) {
        fs::create_directories(LogDir());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::ofstream(LogFile(static_cast<int>(i)), std::ios::binary) << std::string(sizes[i], 'x');
        }
    }
    std::uintmax_t Size(int i) const { return fs::file_size(LogFile(i)); }
};

bool IsHeader(const std::vector<std::string>& lines, std::size_t at) {
    return lines.size() > at + 1 && lines[at].rfind("logger Start, time: ", 0) == 0 &&
           lines[at].find(", version: ") != std::string::npos && lines[at].back() == '.' &&
           lines[at + 1].find(" deviceModel\xEF\xBC\x9A") != std::string::npos &&
           lines[at + 1].find(" processorType\xEF\xBC\x9A") != std::string::npos &&
           lines[at + 1].find(" memorySize:") != std::string::npos &&
           lines[at + 1].find(" Graphics: ") != std::string::npos &&
           lines[at + 1].find(" vendor: ") != std::string::npos;
}

TEST_F(FileLogTest, FreshInstallMakesThreeEmptyFilesAndTheFirstLineGoesToFileZeroAfterTheHeader) {
    LogDebug::Init();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(fs::exists(LogFile(i))) << i;
        EXPECT_EQ(Size(i), 0u) << i;
    }
    EXPECT_EQ(FileLog::CurrentFileIndex, 0);
    EXPECT_FALSE(FileLog::WriterOpen());  // the writer opens at the first line

    LogDebug::Print("hello");
    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsHeader(lines, 0)) << lines[0] << "\n" << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[LOG_NORMAL\]\[[^\]]+ [^\]]+\]hello)"))) << lines[2];
    EXPECT_EQ(Size(1), 0u);

    // A restart continues in the same file without a second header.
    LogSystem::FileLog::FlushAndCloseLogWriter();
    LogDebug::Init();
    LogDebug::Print("again");
    EXPECT_EQ(Lines(0).size(), 4u);
}

TEST_F(FileLogTest, EachSeverityWritesItsNameTheDateAndTheMessage) {
    LogDebug::Init();
    LogDebug::Print("n");
    LogDebug::PrintError("x");
    LogDebug::PrintException("e");
    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 5u);
    const std::regex date(R"(\[(LOG_[A-Z]+)\]\[[0-9/]+ [0-9:]+\](.*))");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LOG_NORMAL", "n"}, {"LOG_ERROR", "x"}, {"LOG_EXCEPTION", "e"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[2 + i], m, date)) << lines[2 + i];
        EXPECT_EQ(m[1].str(), expected[i].first);
        EXPECT_EQ(m[2].str(), expected[i].second);
    }
}

TEST_F(FileLogTest, InitChoosesTheFirstFileBelowTheLimit) {
    struct Case {
        std::vector<std::uintmax_t> sizes;
        int current;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0},
        {{kLimit - 1, 0, 0}, 0},
        {{kLimit, 0, 0}, 1},  // exactly at the limit counts as full
        {{kLimit, kLimit + 50, 10}, 2},
        {{kLimit, kLimit, kLimit}, 0},  // all full: the first
    };
    for (const Case& c : cases) {
        MakeRing(c.sizes);
        FileLog::Init();
        EXPECT_EQ(FileLog::CurrentFileIndex, c.current) << c.sizes[0] << "," << c.sizes[1] << "," << c.sizes[2];
        EXPECT_EQ(FileLog::CurrentFilePath, FileLog::logFilePaths[c.current]);
        EXPECT_EQ(FileLog::logFilePaths.size(), 3u);
        FileLog::Reset();
    }
}

TEST_F(FileLogTest, AnOpenFileAtTheLimitTakesOneMoreLineThenTheNextFileStartsAfresh) {
    MakeRing({kLimit - 10, 7, 0});
    LogDebug::Init();
    ASSERT_EQ(FileLog::CurrentFileIndex, 0);
    FileLog::WriteFile("123456789");  // file 0 is now exactly at the limit
    ASSERT_EQ(Size(0), kLimit);
    FileLog::WriteFile("at limit");  // not above it yet: still file 0
    EXPECT_EQ(Size(0), kLimit + 9);
    FileLog::WriteFile("rotated");  // above it: file 1 is emptied and started with a header
    EXPECT_EQ(Size(0), kLimit + 9);
    EXPECT_EQ(FileLog::CurrentFileIndex, 1);
    const auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsHeader(lines, 0));
    EXPECT_EQ(lines[2], "rotated");
}

TEST_F(FileLogTest, RotationWhenTheRingIsFullAndRoundTheEnd) {
    struct Case {
        std::vector<std::uintmax_t> sizes;
        int written;  // the file that gets the line, started afresh
    };
    // All full at start: file 0 is current and rotates at the first line into file 1. Files 0
    // and 1 full and 2 just below the limit: 2 takes one line, then the ring wraps into 0.
    const std::vector<Case> cases = {
        {{kLimit + 1, kLimit + 1, kLimit + 1}, 1},
        {{kLimit + 5, kLimit, kLimit - 1}, 0},
    };
    for (const Case& c : cases) {
        MakeRing(c.sizes);
        FileLog::Init();
        FileLog::WriteFile("pad");  // the second case: file 2 goes above the limit
        if (c.written == 0) FileLog::WriteFile("line");
        const auto lines = Lines(c.written);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_TRUE(IsHeader(lines, 0));
        EXPECT_EQ(lines.back(), c.written == 0 ? "line" : "pad");
        EXPECT_EQ(FileLog::CurrentFileIndex, c.written);
        for (int other = 0; other < 3; ++other) {
            if (other == c.written) continue;
            EXPECT_GE(Size(other), kLimit - 1) << "file " << other << " kept";
        }
        FileLog::Reset();
    }
}

TEST_F(FileLogTest, TheEngineLogListenerAndIsDebug) {
    LogDebug::Init();
    // isDebug off: the logger's own lines go straight to the file, not to the engine log;
    // engine messages are copied bare.
    LogDebug::Print("direct");
    engine::Log::Warning("engine says");
    EXPECT_EQ(log_.Count(engine::LogType::Log, "direct"), 0);

    // isDebug on: the line goes to the engine's console and reaches the file once, through the
    // listener; an error line is an engine error.
    LoggerManager::isDebug = true;
    LogDebug::Print("via console");
    LogDebug::PrintError("bad");
    EXPECT_EQ(log_.Count(engine::LogType::Log, "[LOG_NORMAL]["), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "[LOG_ERROR]["), 1);

    // With the engine log off, console lines reach nothing.
    engine::Log::SetEnabled(false);
    LogDebug::Print("lost");
    engine::Log::SetEnabled(true);

    // The component disabled: no more copying of engine messages.
    LoggerManager::Intance()->SetEnabled(false);
    engine::Log::Info("not copied");

    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[LOG_NORMAL\]\[.*\]direct)")));
    EXPECT_EQ(lines[3], "engine says");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(\[LOG_NORMAL\]\[.*\]via console)")));
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(\[LOG_ERROR\]\[.*\]bad)")));
}

TEST_F(FileLogTest, SecretsAreMaskedInTheFileAndInTheEngineLog) {
    LogDebug::Init();
    engine::Log::AddSecret("0123456789abcdef");
    engine::Log::AddSecret("0123456789abcdef-long");  // holds the first: masked whole
    engine::Log::AddSecret("abc");                    // too short to be a key: not taken
    LogDebug::Print("key=0123456789abcdef, again 0123456789abcdef-long abc");
    engine::Log::Error("net key 0123456789abcdef0123456789abcdef");
    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[LOG_NORMAL\]\[.*\]key=\*\*\*, again \*\*\* abc)")))
        << lines[2];
    EXPECT_EQ(lines[3], "net key ******");
    EXPECT_EQ(log_.Messages().back().text, "net key ******");
}

TEST_F(FileLogTest, LinesFromOtherThreadsThroughTheListenerAreWrittenWhole) {
    LogDebug::Init();
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                engine::Log::Info("worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (int i = 0; i < kLines; ++i) LogDebug::Print("main line " + std::to_string(i));
    for (auto& th : threads) th.join();
    int workers = 0, mains = 0;
    for (const std::string& line : Lines(0)) {
        if (std::regex_match(line, std::regex(R"(worker \d line \d+)"))) ++workers;
        if (std::regex_match(line, std::regex(R"(\[LOG_NORMAL\]\[.*\]main line \d+)"))) ++mains;
    }
    EXPECT_EQ(workers, kThreads * kLines);
    EXPECT_EQ(mains, kLines);
}

TEST_F(FileLogTest, IsWriteLogOffWritesNothingAndLinesBeforeInitAreDropped) {
    LogDebug::Print("before init");
    LoggerManager::isWriteLog = false;
    LogDebug::Init();
    EXPECT_FALSE(fs::exists(LogDir()));
    LoggerManager::isWriteLog = true;
    LogDebug::Init();
    LogDebug::Print("after init");
    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("after init"), std::string::npos);
}

TEST_F(FileLogTest, LinesAfterQuitAreDroppedEvenWhenNoneWasWrittenBefore) {
    for (bool wroteBefore : {true, false}) {
        if (!engine_) engine_ = std::make_unique<engine::Engine>();
        LogDebug::Init();
        if (wroteBefore) LogDebug::Print("before quit");
        ShutdownEngine();
        EXPECT_FALSE(FileLog::WriterOpen());
        EXPECT_TRUE(FileLog::CurrentFilePath.empty());
        FileLog::WriteFile("after quit");
        const auto lines = Lines(0);
        for (const auto& line : lines) EXPECT_EQ(line.find("after quit"), std::string::npos);
        engine::ResetProcessState();
        engine::Paths::SetAppDataFolder((temp_.Path() / "app").string());
        engine::Paths::SetWritableDataFolder((temp_.Path() / "data").string());
    }
}

TEST_F(FileLogTest, TheScriptsPrintWritesThroughTheLogger) {
    LogDebug::Init();
    engine::lua::LuaState lua;
    lua.DoString("print('from lua', nil, true, 3)");
    const auto lines = Lines(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[LOG_NORMAL\]\[.*\]from lua    nil    true    3)")))
        << lines[2];
}

}  // namespace
