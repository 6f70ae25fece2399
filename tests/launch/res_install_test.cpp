// The install of a staged update: a process killed at any step of it, then started again, is on
// one complete version (the old one before the journal, the new one after), and an install
// that fails on its own puts everything back.
#include "launch/res_install.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "launch_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The old version in Res; the new one differs in a changed file, an unchanged one, a new file in a
// new folder, and a file it no longer has.
const Files kOld = {
    {"res_list_all.txt", "list 1.0.0"}, {"ab/a.ab", "a old"}, {"ab/b.ab", "b same"}, {"gone.txt", "gone"}};
const Files kNew = {
    {"res_list_all.txt", "list 1.0.1"}, {"ab/a.ab", "a new"}, {"ab/b.ab", "b same"}, {"new/c.txt", "c new"}};
const std::vector<std::string> kStaged = {"res_list_all.txt", "ab/a.ab",
                                          "new/c.txt"};  // the list first: it must go last
const std::vector<std::string> kStale = {"gone.txt"};

// Every file below `root` and its bytes.
Files Tree(const fs::path& root) {
    Files files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), root).generic_string()] = testsupport::ReadFile(it->path());
    return files;
}

class ResInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [path, bytes] : kOld) dir_.Write("data/Res/" + path, bytes);
        for (const std::string& path : kStaged) dir_.Write("data/ResStaging/" + path, kNew.at(path));
    }
    void TearDown() override { ResInstall::onStep = nullptr; }

    std::string Data() const { return (dir_.Path() / "data").string(); }
    Files Res() const { return Tree(dir_.Path() / "data/Res"); }
    bool Leftovers() const {
        const ResInstall install(Data());
        return fs::exists(install.JournalPath()) || fs::exists(install.BackupRoot());
    }

    // Runs the install in a child process that dies at once at the `stopAt`-th step (counted
    // from 1), as a kill would end it. False when the install ended before that step.
    bool InstallKilledAt(int stopAt) {
        const pid_t pid = fork();
        if (pid == 0) {
            int step = 0;
            ResInstall::onStep = [&](ResInstall::Step, const std::string&) {
                if (++step == stopAt) _exit(0);
            };
            std::string why;
            ResInstall(Data()).Install(kStaged, kStale, why);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    testsupport::TempDir dir_;
};

TEST_F(ResInstallTest, InstallsTheStagedFilesTheListLastThenTakesTheDroppedOnesAway) {
    std::vector<std::string> order;
    ResInstall::onStep = [&](ResInstall::Step step, const std::string& path) {
        if (step == ResInstall::Step::FileMoved || step == ResInstall::Step::StaleMoved) order.push_back(path);
    };
    std::string why;
    ASSERT_TRUE(ResInstall(Data()).Install(kStaged, kStale, why)) << why;
    EXPECT_EQ(Res(), kNew);
    EXPECT_EQ(order, (std::vector<std::string>{"ab/a.ab", "new/c.txt", "res_list_all.txt", "gone.txt"}));
    EXPECT_FALSE(fs::exists(ResInstall(Data()).StagingRoot()));
    EXPECT_FALSE(Leftovers());
}

// Whatever else waits in a staged folder (a download that was cut off) never comes into Res with
// the folder's new files, in whichever folder of the new ones it lies.
TEST_F(ResInstallTest, OnlyTheStagedFilesOfTheInstallComeIntoNewFolders) {
    dir_.Write("data/ResStaging/new/c.txt.temp", "half");
    dir_.Write("data/ResStaging/new/deep/d.txt", "d new");
    dir_.Write("data/ResStaging/more/e/e.txt", "e new");
    dir_.Write("data/ResStaging/more/e/e.txt.temp.info", "\"etag\"");
    std::vector<std::string> staged = kStaged;
    staged.insert(staged.begin(), {"new/deep/d.txt", "more/e/e.txt"});
    std::string why;
    ASSERT_TRUE(ResInstall(Data()).Install(staged, kStale, why)) << why;
    Files expected = kNew;
    expected["new/deep/d.txt"] = "d new";
    expected["more/e/e.txt"] = "e new";
    EXPECT_EQ(Res(), expected);
    EXPECT_FALSE(fs::exists(ResInstall(Data()).StagingRoot()));
    EXPECT_FALSE(Leftovers());
}

// Killed before the journal the old version stays; from the journal on the next start
// completes the new one. Each step of the install is a kill point in turn.
TEST_F(ResInstallTest, AKillAtAnyStepThenAStartLeavesOneCompleteVersion) {
    int steps = 0;
    ResInstall::onStep = [&](ResInstall::Step, const std::string&) { ++steps; };
    {
        // A dry run on a copy counts the steps: the journal, 2 old files aside, 3 moves, 1 stale, the end.
        testsupport::TempDir copy;
        fs::copy(dir_.Path() / "data", copy.Path() / "data", fs::copy_options::recursive);
        std::string why;
        ASSERT_TRUE(ResInstall((copy.Path() / "data").string()).Install(kStaged, kStale, why)) << why;
    }
    ASSERT_EQ(steps, 8);
    ResInstall::onStep = nullptr;

    int mixed = 0;  // kills that left Res half new: the start had something to complete
    for (int stopAt = 0; stopAt <= steps; ++stopAt) {
        SCOPED_TRACE("killed at step " + std::to_string(stopAt));
        testsupport::TempDir saved;
        fs::copy(dir_.Path() / "data", saved.Path() / "data", fs::copy_options::recursive);
        if (stopAt == 0) {
            // Killed while the journal was being written: only its temporary file is there.
            dir_.Write("data/res_install.journal.temp", "{\"files\":[\"ab/a");
        } else {
            ASSERT_TRUE(InstallKilledAt(stopAt));
        }
        const Files before = Res();
        EXPECT_TRUE(before == kOld || stopAt > 0) << "nothing changes before the journal";
        if (before != kOld && before != kNew) ++mixed;

        ResInstall(Data()).Recover();
        EXPECT_EQ(Res(), stopAt == 0 ? kOld : kNew);
        EXPECT_FALSE(Leftovers());
        EXPECT_FALSE(fs::exists(Data() + "/res_install.journal.temp"));
        // The next case starts from the same old version and staging.
        fs::remove_all(dir_.Path() / "data");
        fs::copy(saved.Path() / "data", dir_.Path() / "data", fs::copy_options::recursive);
    }
    EXPECT_GE(mixed, 4);
}

// A staged file lost between the kill and the start: the journal cannot be completed, so the
// old version comes back whole, and what had gone in waits in staging again.
TEST_F(ResInstallTest, AnInstallThatCannotBeCompletedIsRolledBackOnTheNextStart) {
    ASSERT_TRUE(InstallKilledAt(3));  // journal, a.ab's old file aside, a.ab moved in
    ASSERT_EQ(testsupport::ReadFile(dir_.Path() / "data/Res/ab/a.ab"), "a new");
    fs::remove(dir_.Path() / "data/ResStaging/new/c.txt");
    EXPECT_FALSE(ResInstall(Data()).Recover());
    EXPECT_EQ(Res(), kOld);
    EXPECT_FALSE(Leftovers());
    EXPECT_EQ(testsupport::ReadFile(dir_.Path() / "data/ResStaging/ab/a.ab"), "a new");
}

TEST_F(ResInstallTest, AnInstallThatFailsOnItsOwnPutsTheOldFilesBack) {
    // A folder where the new file must go: the move fails half way through the install.
    fs::create_directories(dir_.Path() / "data/Res/new/c.txt");
    std::string why;
    EXPECT_FALSE(ResInstall(Data()).Install(kStaged, kStale, why));
    EXPECT_NE(why.find("new/c.txt"), std::string::npos) << why;
    EXPECT_NE(why.find("back as they were"), std::string::npos) << why;
    EXPECT_EQ(Res(), kOld);
    EXPECT_FALSE(Leftovers());
    for (const std::string& path : kStaged)
        EXPECT_EQ(testsupport::ReadFile(dir_.Path() / "data/ResStaging" / path), kNew.at(path)) << path;
}

TEST_F(ResInstallTest, AMissingStagedFileInstallsNothing) {
    fs::remove(dir_.Path() / "data/ResStaging/new/c.txt");
    std::string why;
    EXPECT_FALSE(ResInstall(Data()).Install(kStaged, kStale, why));
    EXPECT_NE(why.find("nothing is installed"), std::string::npos) << why;
    EXPECT_EQ(Res(), kOld);
    EXPECT_FALSE(Leftovers());
}

// The client's start: the launch flow completes the journal before it reads either list.
TEST(ResInstallAtStart, TheLaunchFlowReadsTheVersionTheJournalCompleted) {
    // The install that is killed runs in a child forked before the fixture starts its server's
    // threads: a fork taken while another thread holds a lock (the allocator's, say) can leave
    // the child waiting on it for ever. The child waits for the data folder's path.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        std::string data;
        char c;
        while (read(go[0], &c, 1) == 1 && c != '\n') data.push_back(c);
        if (data.empty()) _exit(4);  // the test gave up before it wrote the path
        int step = 0;
        ResInstall::onStep = [&](ResInstall::Step, const std::string&) {
            if (++step == 3) _exit(0);  // a.ab is in, b.lua and the list are not
        };
        std::string why;
        ResInstall(data).Install({"ab/a.ab", "Lua/b.lua", "res_list_all.txt"}, {}, why);
        _exit(3);
    }
    close(go[0]);
    launchtest::LaunchEnv env;
    const std::vector<launchtest::ContentFile> v1 = {{"ab/a.ab", "a old"}};
    const std::vector<launchtest::ContentFile> v2 = {{"ab/a.ab", "a new"}, {"Lua/b.lua", "b new"}};
    env.WritePackagedList(launchtest::ListOf("1.0.0", env.RecordUrl(), v1));
    env.WriteWritableList(launchtest::ListOf("1.0.0", env.RecordUrl(), v1));
    env.WriteWritableFile("ab/a.ab", "a old");
    env.WriteStagedFile("res_list_all.txt", WriteRecord(launchtest::ListOf("1.0.1", env.RecordUrl(), v2)));
    for (const auto& f : v2) env.WriteStagedFile(f.path, f.bytes);

    const std::string path = env.Data() + "\n";
    ASSERT_EQ(write(go[1], path.data(), path.size()), static_cast<ssize_t>(path.size()));
    close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    LaunchManager::Instance()->StartLaunch();
    EXPECT_EQ(LaunchManager::Instance()->GetResVersion(), "1.0.1");
    EXPECT_EQ(env.ReadFile(env.DataRes() + "Lua/b.lua"), "b new");
    EXPECT_EQ(env.logs_.Count("completed the install"), 1);
}

}  // namespace
