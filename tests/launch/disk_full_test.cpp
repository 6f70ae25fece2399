// A full disk or a read-only data folder during an update: one clear error naming the path and
// the bytes the update needs, UpdateFail (the screen offers RETRY), the staged files gone where
// they can be removed, and the installed version untouched. Once there is room again the retry
// completes the update. The data folder is a small tmpfs of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launch/down_load_manager.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "launch_fixture.h"
#include "support/small_disk.h"

namespace fs = std::filesystem;
using launchtest::ContentFile;
using launchtest::ItemFor;
using launchtest::ItemsFor;
using launchtest::ListOf;
using launchtest::Pattern;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

const std::vector<ContentFile> kOld = {{"ab/a.ab", "a old"}};

// The old version 1.0.0 in the writable Res.
void InstallOld(launchtest::LaunchEnv& env) {
    env.WriteWritableList(ListOf("1.0.0", env.RecordUrl(), kOld));
    env.WriteWritableFile("ab/a.ab", "a old");
}

void ExpectOldIntact(launchtest::LaunchEnv& env) {
    EXPECT_EQ(env.ReadFile(env.DataRes() + "ab/a.ab"), "a old");
    const auto list = ReadRecord<ResListTemplate>(env.ReadFile(env.DataRes() + "res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.0.0");
    EXPECT_FALSE(fs::exists(env.Data() + "/res_install.journal"));
}

// The one error line that holds `fragment`, or "".
std::string LineWith(const launchtest::LaunchEnv& env, const std::string& fragment) {
    for (const std::string& line : env.logs_.Lines())
        if (line.find(fragment) != std::string::npos) return line;
    return "";
}

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testsupport::SmallDisk::EnterPrivateMounts(&why)) GTEST_SKIP() << "no small disk here: " << why;
    }
};

TEST_F(DiskTest, AnUpdateTooBigForTheRoomLeftFailsBeforeTheFirstByte) {
    launchtest::LaunchEnv env;
    testsupport::SmallDisk disk(env.Data(), 1 * kMiB);
    ASSERT_TRUE(disk.ok()) << disk.Error();
    InstallOld(env);
    const std::vector<ContentFile> next = {{"ab/a.ab", Pattern(600 * 1024, 1)}, {"ab/b.ab", Pattern(600 * 1024, 2)}};
    const std::string url = env.Publish("1.0.1", next);

    DownLoadManager::Instance()->Init(url, ItemsFor(next));
    EXPECT_EQ(env.failures_, 1);
    EXPECT_FALSE(DownLoadManager::Instance()->IsDown());
    const std::string line = LineWith(env, "not enough room for the update");
    EXPECT_NE(line.find(env.Data()), std::string::npos) << line;
    EXPECT_NE(line.find("needs 1228800 more bytes"), std::string::npos) << line;
    env.Eng().RunFrames(5);
    EXPECT_TRUE(env.server_.RequestsTo("/1.0.1/ab/a.ab").empty());
    ExpectOldIntact(env);
}

// Room that runs out, or a folder that turns read-only, while the files arrive.
TEST_F(DiskTest, AStoreThatFailsMidUpdateFailsItCleanlyAndTheRetryCompletesIt) {
    const struct {
        const char* name;
        std::function<void(launchtest::LaunchEnv&, testsupport::SmallDisk&)> fault;
        std::function<void(launchtest::LaunchEnv&, testsupport::SmallDisk&)> mend;
        const char* reason;
    } cases[] = {
        {"disk full",
         [](launchtest::LaunchEnv& env, testsupport::SmallDisk&) {
             env.dir_.Write("data/filler", std::string(2600 * 1024, 'x'));
         },
         [](launchtest::LaunchEnv& env, testsupport::SmallDisk&) { fs::remove(env.Data() + "/filler"); },
         "No space left on device"},
        {"read-only folder",
         [](launchtest::LaunchEnv&, testsupport::SmallDisk& disk) { ASSERT_TRUE(disk.SetReadOnly(true)); },
         [](launchtest::LaunchEnv&, testsupport::SmallDisk& disk) { ASSERT_TRUE(disk.SetReadOnly(false)); },
         "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchtest::LaunchEnv env;
        testsupport::SmallDisk disk(env.Data(), 4 * kMiB);
        ASSERT_TRUE(disk.ok()) << disk.Error();
        InstallOld(env);
        const std::vector<ContentFile> next = {
            {"ab/a.ab", Pattern(kMiB, 1)}, {"ab/b.ab", Pattern(kMiB, 2)}, {"ab/c.ab", Pattern(kMiB, 3)}};
        const std::string url = env.Publish("1.0.1", next);
        LaunchManager::Instance()->maxLength = 3 * kMiB;

        DownLoadManager* m = DownLoadManager::Instance();
        m->Init(url, ItemsFor(next));
        ASSERT_EQ(env.failures_, 0) << "the room was there when it started";
        c.fault(env, disk);
        ASSERT_TRUE(env.Pump([&] { return env.failures_ > 0 || env.successes_ > 0; }, 30));
        EXPECT_EQ(env.failures_, 1);
        EXPECT_EQ(env.successes_, 0);
        EXPECT_FALSE(m->IsDown());
        const std::string line = LineWith(env, "the update could not be stored");
        EXPECT_NE(line.find(env.DataStaging() + "ab"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("needs 3145728 bytes in " + env.Data()), std::string::npos) << line;
        EXPECT_FALSE(fs::exists(env.DataStaging()));
        ExpectOldIntact(env);
        // The run stopped: no file is asked for again until the retry.
        const std::size_t asked = env.server_.Requests().size();
        env.Eng().RunFrames(30);
        EXPECT_EQ(env.server_.Requests().size(), asked);

        c.mend(env, disk);
        m->Init(url, ItemsFor(next));  // what RETRY does
        ASSERT_TRUE(env.Pump([&] { return env.successes_ > 0 || env.failures_ > 1; }, 30));
        EXPECT_EQ(env.successes_, 1);
        for (const ContentFile& f : next) EXPECT_TRUE(env.ReadFile(env.DataRes() + f.path) == f.bytes) << f.path;
        const auto list = ReadRecord<ResListTemplate>(env.ReadFile(env.DataRes() + "res_list_all.txt"));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->version, "1.0.1");
        EXPECT_FALSE(fs::exists(env.DataStaging()));
    }
}

}  // namespace

namespace {

// Where no file system of the test's own can be made: the kernel's always-full device stands
// in for the disk under one staged file, with the same error a full disk gives.
TEST(DiskFull, AFileTheDiskRefusesFailsTheUpdateAndItsRetryCompletesIt) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    launchtest::LaunchEnv env;
    InstallOld(env);
    const std::vector<ContentFile> next = {{"ab/a.ab", Pattern(300 * 1024, 1)}, {"ab/b.ab", Pattern(300 * 1024, 2)}};
    const std::string url = env.Publish("1.0.1", next);
    fs::create_directories(env.DataStaging() + "ab");
    fs::create_symlink("/dev/full", env.DataStaging() + "ab/b.ab.temp");

    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(url, ItemsFor(next));
    ASSERT_TRUE(env.Pump([&] { return env.failures_ > 0 || env.successes_ > 0; }, 30));
    EXPECT_EQ(env.failures_, 1);
    const std::string line = LineWith(env, "the update could not be stored");
    EXPECT_NE(line.find(env.DataStaging() + "ab/b.ab.temp: No space left on device"), std::string::npos) << line;
    EXPECT_NE(line.find("needs 614400 bytes"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(fs::symlink_status(env.DataStaging())));
    ExpectOldIntact(env);

    m->Init(url, ItemsFor(next));
    ASSERT_TRUE(env.Pump([&] { return env.successes_ > 0 || env.failures_ > 1; }, 30));
    EXPECT_EQ(env.successes_, 1);
    for (const ContentFile& f : next) EXPECT_TRUE(env.ReadFile(env.DataRes() + f.path) == f.bytes) << f.path;
}

}  // namespace
