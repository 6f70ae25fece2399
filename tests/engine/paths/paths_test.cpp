/*
 * Checks how the engine's root folders are chosen: from setters, the environment or the current
 * folder. The packaged and built-in folders hang off the app data folder unless overridden, and
 * the writable folder is created when it is asked for. The roots are process-wide, so Reset is
 * called to make them be worked out anew. The last test reads them from several threads while they
 * change.
 */
#include "engine/paths/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::Paths;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(text);
        });
    }
    void TearDown() override { engine::ResetProcessState(); }
    testsupport::TempDir tmp;
    std::vector<std::string> errors;
};

TEST_F(PathsTest, WritableDefaultFollowsXdgAndIsCreated) {
    struct Case {
        const char* xdg;  // nullptr: unset
        std::string expected;
    };
    const std::string home = tmp.Str() + "/home";
    const std::string xdg = tmp.Str() + "/xdg";
    const Case cases[] = {
        {xdg.c_str(), xdg + "/torvane"},
        {nullptr, home + "/.local/share/torvane"},
        {"", home + "/.local/share/torvane"},
        {"relative/xdg", home + "/.local/share/torvane"},  // not absolute: ignored
    };
    // The fallback is built from HOME, so pointing it into tmp keeps the test away from the user's
    // real data.
    setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        // Forgets the folder worked out for the previous case, so the new environment is read.
        Paths::Reset();
        // Not there before the call, so it is the getter that creates it.
        EXPECT_FALSE(fs::exists(c.expected));
        EXPECT_EQ(Paths::WritableDataFolder(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        // The last three cases expect the same folder; left in place, it would fail the check
        // above in the next round.
        fs::remove_all(c.expected);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PathsTest, AppDataDefaultsToCurrentFolderAndAnchorsTheOthers) {
    // The current folder belongs to the whole process, so it is saved here and put back at the
    // end.
    const fs::path old = fs::current_path();
    fs::current_path(tmp.Path());
    // Read back from the system instead of taken from tmp, as the two spellings can differ when
    // the temporary path runs through a symbolic link.
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(Paths::AppDataFolder(), cwd);
    EXPECT_EQ(Paths::PackagedFolder(), cwd + "/packaged");
    EXPECT_EQ(Paths::BuiltinFolder(), cwd + "/Resources");

    // The trailing slash is dropped, and the two dependent folders move along because neither has
    // an override.
    Paths::SetAppDataFolder(tmp.Str() + "/app/");
    EXPECT_EQ(Paths::AppDataFolder(), tmp.Str() + "/app");
    EXPECT_EQ(Paths::PackagedFolder(), tmp.Str() + "/app/packaged");
    EXPECT_EQ(Paths::BuiltinFolder(), tmp.Str() + "/app/Resources");
    fs::current_path(old);
}

TEST_F(PathsTest, SettersMakePathsAbsoluteAndEmptyRestoresDefault) {
    const fs::path old = fs::current_path();
    fs::current_path(tmp.Path());
    const std::string cwd = fs::current_path().string();
    // Each setter gets a relative path with something to tidy: a double and a trailing slash, a
    // leading "./", and a "..". The last becomes cwd + "/b" although no folder "a" exists, so it
    // is resolved by its text.
    Paths::SetWritableDataFolder("data//w/");
    Paths::SetPackagedFolder("./pk");
    Paths::SetAppDataFolder("a/../b");
    // Later chdir must not move the roots.
    fs::current_path(old);
    EXPECT_EQ(Paths::WritableDataFolder(), cwd + "/data/w");
    EXPECT_TRUE(fs::is_directory(cwd + "/data/w"));
    EXPECT_EQ(Paths::PackagedFolder(), cwd + "/pk");
    EXPECT_EQ(Paths::AppDataFolder(), cwd + "/b");

    // With its override gone, the packaged folder follows the app data folder again, which is now
    // cwd + "/b".
    Paths::SetPackagedFolder("");
    EXPECT_EQ(Paths::PackagedFolder(), cwd + "/b/packaged");
    // The app data folder goes back to the current folder, which by now is the old one.
    Paths::Reset();
    EXPECT_EQ(Paths::AppDataFolder(), fs::current_path().string());
}

TEST_F(PathsTest, UncreatableWritableFolderIsLoggedOnce) {
    // A regular file, so no folder can be made beneath it.
    tmp.Write("file", "x");
    Paths::SetWritableDataFolder(tmp.Str() + "/file/sub");
    EXPECT_EQ(Paths::WritableDataFolder(), tmp.Str() + "/file/sub");
    // The second call returns the same path without a second log line; callers still get a path
    // even though the folder does not exist.
    EXPECT_EQ(Paths::WritableDataFolder(), tmp.Str() + "/file/sub");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("file/sub"), std::string::npos);
}

// Readers only check that they never see an empty path, since which root they catch depends on
// timing. Their calls may also create the writable folder, so creation is exercised from several
// threads too.
TEST_F(PathsTest, ReadsFromWorkersWhileRootsChange) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::string w = Paths::WritableDataFolder();
                const std::string p = Paths::PackagedFolder();
                EXPECT_FALSE(w.empty());
                EXPECT_FALSE(p.empty());
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // i % 3 cycles through three names, so the roots change at each step and come back to
        // folders that may already exist.
        Paths::SetWritableDataFolder(tmp.Str() + "/w" + std::to_string(i % 3));
        Paths::SetPackagedFolder(tmp.Str() + "/p" + std::to_string(i % 3));
    }
    // Must be set before the joins, or the readers would loop forever.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
