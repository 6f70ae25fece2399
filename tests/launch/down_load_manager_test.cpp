/*
 * Drives the download stage of an update against a test HTTP server: version 1.0.1 is published,
 * Init gets its address and item list, and frames are pumped until the success or failure counter
 * moves. Files are staged first and reach Res only at the end, together with res_list_all.txt, so
 * the checks look at Res, the server's request log and the finished list kept in the preferences.
 * A test that resumes an earlier run must fill the preferences and call SetFinishItems before
 * Init. The counters add up over a whole environment, which matters wherever Init is called twice.
 */
#include "launch/down_load_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/prefs/pref_store.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "launch_fixture.h"

namespace fs = std::filesystem;
using launchtest::ContentFile;
using launchtest::ItemFor;
using launchtest::ItemsFor;
using launchtest::ListOf;
using launchtest::Pattern;
using testsupport::HttpFault;

namespace {

// The tests pick files by index and rely on these sizes: 70000, 3000, 1, 0 and 200000 bytes,
// 273001 in all. The first is long enough to be cut at 30000 bytes, and the one-byte and empty
// files cover the smallest lengths.
const std::vector<ContentFile> kFiles = {
    {"ab/a.ab", Pattern(70000, 1)},         {"ab/b.ab", Pattern(3000, 2)},
    {"Lua/UI/c.lua", Pattern(1, 3)},        {"d.txt", ""},
    {"deep/e/f/g.bin", Pattern(200000, 4)},
};

// The raw text is returned, not the parsed list, because an erased record ("") and a stored empty
// list ("[]") mean different things to the tests below.
std::string Stored() { return engine::PrefStore::Shared().GetString(DownLoadManager::DOWN_FINISH_KEY); }

// A client world with the download helpers.
struct DownEnv : launchtest::LaunchEnv {
    // Publishes the files as 1.0.1 and tells the flow how much there is to download.
    std::string Release(const std::vector<ContentFile>& files = kFiles) {
        const std::string url = Publish("1.0.1", files);
        std::int64_t total = 0;
        for (const ContentFile& f : files) total += static_cast<std::int64_t>(f.bytes.size());
        // The tests call Init directly, so the total that progress is measured against has to be
        // set here. For kFiles it is 70000 + 3000 + 1 + 0 + 200000 = 273001.
        LaunchManager::Instance()->maxLength = total;
        return url;
    }
    // Stops at either outcome, so an unexpected failure ends the wait at once instead of using up
    // the time limit. After a failed first run it would return immediately, because failures_ is
    // not reset; retries therefore wait with a Pump condition of their own.
    bool RunToEnd(double seconds = 30) {
        return Pump([this] { return successes_ > 0 || failures_ > 0; }, seconds);
    }
    // Exactly one success is required, so a run that reports its end twice fails here too.
    bool RunToSuccess(double seconds = 30) { return RunToEnd(seconds) && successes_ == 1 && failures_ == 0; }
    void ExpectInPlace(const std::vector<ContentFile>& files) {
        for (const ContentFile& f : files) EXPECT_EQ(ReadFile(DataRes() + f.path), f.bytes) << f.path;
        // The walk covers the whole Res tree, not just the listed files, so a partial file left
        // under an unexpected name is found as well.
        for (const auto& e : fs::recursive_directory_iterator(DataRes()))
            EXPECT_NE(e.path().extension(), ".temp") << e.path();
        // The install empties the staging folder and leaves no journal behind.
        EXPECT_FALSE(fs::exists(DataStaging()));
        EXPECT_FALSE(fs::exists(Data() + "/res_install.journal"));
    }
    // Takes the path as the list writes it, unencoded. Only requests below /1.0.1/ count, and
    // repeats count separately, which is how the tests tell a skipped file (0) from a retried one
    // (2 or more).
    int Requests(const std::string& path) { return static_cast<int>(server_.RequestsTo("/1.0.1/" + path).size()); }
};

// Inheriting the environment lets a TEST_F use its members directly. The table-driven tests use
// plain TEST and build a DownEnv inside the loop instead, so that each case starts with counters,
// logs and folders of its own.
class DownLoadManagerTest : public ::testing::Test, public DownEnv {};

TEST_F(DownLoadManagerTest, DownloadsEveryFileThenTheListAndRemembersThem) {
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(Release(), ItemsFor(kFiles));
    EXPECT_TRUE(m->IsDown());
    // Five files, with res_list_all.txt not counted as a task although it is downloaded too.
    EXPECT_EQ(m->MaxTaskNum(), 5);
    EXPECT_EQ(m->SaveRoot(), DataRes());
    ASSERT_TRUE(RunToSuccess());

    ExpectInPlace(kFiles);
    const auto list = ReadRecord<ResListTemplate>(ReadFile(DataRes() + "res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.0.1");
    EXPECT_FALSE(m->IsDown());
    EXPECT_EQ(m->CurLength(), LaunchManager::Instance()->maxLength);
    // One pass was enough; a second pass would mean that some file failed and was asked for again.
    EXPECT_EQ(m->CurDownNum(), 1);
    for (const ContentFile& f : kFiles) {
        ASSERT_EQ(Requests(f.path), 1) << f.path;
        // A file with no partial bytes on disk is still asked for with a range, one that starts at
        // zero.
        EXPECT_EQ(server_.RequestsTo("/1.0.1/" + f.path)[0].Header("Range"), "bytes=0-");
    }
    // Every byte of the files counted once (the list is not part of the progress).
    EXPECT_EQ(m->CurProgress(), LaunchManager::Instance()->maxLength);
    Eng().RunFrames(10);  // the store runs on the main thread
    const auto stored = ReadRecord<std::vector<ResItemTemplate>>(Stored());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 5u);
}

// The list fetched last of all is read for itself when its bytes are not those the update check
// read (it changed on the server meanwhile): what it drops goes, and it is what gets installed.
TEST_F(DownLoadManagerTest, AFinalListOtherThanTheCheckedOneIsReadForItself) {
    WriteWritableList(ListOf("1.0.0", RecordUrl(), {{"old.txt", "old"}}));
    WriteWritableFile("old.txt", "old");
    std::vector<ContentFile> checkedFiles = kFiles;
    // The checked list still holds old.txt while the list Release publishes does not. If the
    // manager trusted the checked one at the end, old.txt would survive the install.
    checkedFiles.push_back({"old.txt", "old"});
    const ResListTemplate checked = ListOf("1.0.1", RecordUrl(), checkedFiles);
    DownLoadManager* m = DownLoadManager::Instance();
    // Both the exact text and its parsed form are handed over: the text is what the final download
    // can be compared with, and the parsed form saves a second read when they agree.
    m->SetCheckedList(WriteRecord(checked), std::make_shared<const ResListTemplate>(checked));
    m->Init(Release(), ItemsFor(kFiles));
    ASSERT_TRUE(RunToSuccess());

    ExpectInPlace(kFiles);
    EXPECT_FALSE(fs::exists(DataRes() + "old.txt"));
    // The installed list must match the served one byte for byte, not just in its version, which
    // is 1.0.1 in both lists.
    EXPECT_EQ(ReadFile(DataRes() + "res_list_all.txt"), WriteRecord(ListOf("1.0.1", RecordUrl(), kFiles)));
}

TEST_F(DownLoadManagerTest, ARestoredFinishedListIsSkippedByPathNameAndMd5) {
    // Two files arrived in an earlier run; a third has a finished entry of another version.
    std::vector<ResItemTemplate> finished = {ItemFor(kFiles[0]), ItemFor(kFiles[1]),
                                             ItemFor({"Lua/UI/c.lua", "older"})};
    WriteStagedFile(kFiles[0].path, kFiles[0].bytes);
    WriteStagedFile(kFiles[1].path, kFiles[1].bytes);
    WriteStagedFile(kFiles[2].path, "older");
    // The third entry carries the MD5 of "older", so its path and name match the new list but its
    // MD5 does not. The staged file agrees with its own entry, which leaves the list comparison as
    // the only reason to fetch it again.
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, WriteRecord(finished));

    DownLoadManager* m = DownLoadManager::Instance();
    m->SetFinishItems();
    // Loading keeps all three entries, the outdated one included; it drops out only when Init
    // compares them with the new list.
    EXPECT_EQ(m->GetFinishItems().size(), 3u);
    m->Init(Release(), ItemsFor(kFiles));
    // Finished files count as progress straight after Init, before a frame has run: 70000 + 3000 =
    // 73000. The outdated third file adds nothing.
    EXPECT_EQ(m->CurLength(), 70000 + 3000);
    ASSERT_TRUE(RunToSuccess());
    ExpectInPlace(kFiles);
    EXPECT_EQ(Requests("ab/a.ab"), 0);
    EXPECT_EQ(Requests("ab/b.ab"), 0);
    EXPECT_EQ(Requests("Lua/UI/c.lua"), 1);  // same name, other MD5
    EXPECT_EQ(Requests("d.txt"), 1);
}

TEST_F(DownLoadManagerTest, AFinishedEntryWhoseFileIsNotThereAsListedIsDownloadedAgain) {
    // The record claims all five files, but only two are staged and one of those has 3 bytes
    // instead of 3000. A record alone must not be enough to skip a download, or the install would
    // lack files.
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, WriteRecord(ItemsFor(kFiles)));
    WriteStagedFile(kFiles[0].path, kFiles[0].bytes);
    WriteStagedFile(kFiles[1].path, "cut");  // shorter than listed
    DownLoadManager* m = DownLoadManager::Instance();
    m->SetFinishItems();
    m->Init(Release(), ItemsFor(kFiles));
    ASSERT_TRUE(RunToSuccess());
    ExpectInPlace(kFiles);
    EXPECT_EQ(Requests("ab/a.ab"), 0);
    EXPECT_EQ(Requests("ab/b.ab"), 1);
    EXPECT_EQ(Requests("deep/e/f/g.bin"), 1);
}

TEST_F(DownLoadManagerTest, EverythingAlreadyFinishedFetchesTheListAtOnce) {
    for (const ContentFile& f : kFiles) WriteStagedFile(f.path, f.bytes);
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, WriteRecord(ItemsFor(kFiles)));
    DownLoadManager* m = DownLoadManager::Instance();
    m->SetFinishItems();
    m->Init(Release(), ItemsFor(kFiles));
    ASSERT_TRUE(RunToSuccess());
    // With no file left to fetch there is no download whose end could trigger the list, so Init's
    // path has to start it by itself. The list is then the only request of the run.
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].path, "/1.0.1/res_list_all.txt");
}

TEST(DownLoadManager, AFailedFileIsRetriedInANewPassAndAWrongFileNeverGoesInPlace) {
    struct Case {
        const char* name;
        std::function<void(DownEnv&, const std::string& path)> fault;
    };
    // The cut and the stall come after 30000 of 70000 bytes, so a partial file exists. The wrong
    // body has the right length, 70000, so comparing sizes would not reveal it; its content has to
    // be checked.
    const Case cases[] = {
        {"404", [](DownEnv& t, const std::string& p) { t.server_.SetFault(p, HttpFault::Status(404)); }},
        {"500", [](DownEnv& t, const std::string& p) { t.server_.SetFault(p, HttpFault::Status(500)); }},
        {"cut off", [](DownEnv& t, const std::string& p) { t.server_.SetFault(p, HttpFault::TruncateAfter(30000)); }},
        {"stalled past the time-out",
         [](DownEnv& t, const std::string& p) { t.server_.SetFault(p, HttpFault::StallAfter(30000)); }},
        {"connection dropped", [](DownEnv& t, const std::string& p) { t.server_.SetFault(p, HttpFault::Drop()); }},
        {"wrong bytes", [](DownEnv& t, const std::string& p) { t.server_.SetBody(p, Pattern(70000, 9)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownEnv t;
        const std::string path = "/1.0.1/" + kFiles[0].path;
        // An older file already stands under the final name, so a write that went straight to Res
        // would show as a change.
        t.WriteWritableFile(kFiles[0].path, "old");
        const std::string url = t.Release();
        c.fault(t, path);
        DownLoadManager* m = DownLoadManager::Instance();
        m->Init(url, ItemsFor(kFiles));
        ASSERT_TRUE(t.Pump([&] { return t.logs_.Count("下载错误") > 0; }));
        EXPECT_EQ(t.ReadFile(t.DataRes() + kFiles[0].path), "old");  // never a partial or wrong file

        // The fault is lifted only after the pass has reported its end. Lifting it sooner could
        // let the same pass recover, and no second pass would be seen.
        ASSERT_TRUE(t.Pump([&] { return t.logs_.Count("下载完成,但有错误需要重新下载") > 0; }));
        t.server_.ClearFault(path);
        // Clearing a fault does not undo a replaced body, so the right bytes are put back for the
        // "wrong bytes" case.
        t.server_.SetBody(path, kFiles[0].bytes);
        ASSERT_TRUE(t.RunToSuccess());
        t.ExpectInPlace(kFiles);
        EXPECT_GE(m->CurDownNum(), 2);
        EXPECT_GE(t.Requests(kFiles[0].path), 2);
        // A new pass asks only for what failed; files that arrived in the first pass are not
        // fetched again.
        EXPECT_EQ(t.Requests(kFiles[1].path), 1);
    }
}

TEST(DownLoadManager, TheFinalListIsRetriedThenUpdateFailLeavesTheOldListInPlace) {
    const struct {
        const char* name;
        std::function<void(DownEnv&)> fault;
    } cases[] = {
        {"missing", [](DownEnv& t) { t.server_.SetFault("/1.0.1/res_list_all.txt", HttpFault::Status(404)); }},
        {"not a list", [](DownEnv& t) { t.server_.SetBody("/1.0.1/res_list_all.txt", "<html>oops</html>"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownEnv t;
        // Gives Res an installed list to lose. Its exact text is kept below to prove that a failed
        // update did not rewrite it.
        t.WriteWritableList(ListOf("1.0.0", t.RecordUrl(), {}));
        const std::string old = t.ReadFile(t.DataRes() + "res_list_all.txt");
        const std::string url = t.Release();
        c.fault(t);
        DownLoadManager* m = DownLoadManager::Instance();
        m->Init(url, ItemsFor(kFiles));
        ASSERT_TRUE(t.RunToEnd());
        EXPECT_EQ(t.failures_, 1);
        EXPECT_EQ(t.successes_, 0);
        // Three requests in total, then UpdateFail. An answer that arrives with success but does
        // not parse uses up a try just as a 404 does.
        EXPECT_EQ(t.server_.RequestsTo("/1.0.1/res_list_all.txt").size(), 3u);
        EXPECT_EQ(t.ReadFile(t.DataRes() + "res_list_all.txt"), old);
        EXPECT_FALSE(m->IsDown());

        // The screen's RETRY: the same list again, every file already there.
        t.server_.ClearFault("/1.0.1/res_list_all.txt");
        t.WriteServerFile("1.0.1/res_list_all.txt", WriteRecord(ListOf("1.0.1", t.RecordUrl(), kFiles)));
        t.server_.SetBody("/1.0.1/res_list_all.txt", WriteRecord(ListOf("1.0.1", t.RecordUrl(), kFiles)));
        m->Init(url, ItemsFor(kFiles));
        // Waits for success only: failures_ is still 1 from the first run, so RunToEnd would
        // return before the retry had done anything.
        ASSERT_TRUE(t.Pump([&] { return t.successes_ > 0; }));
        // One request per file over both runs: the failed run left its finished files staged and
        // the retry used them.
        for (const ContentFile& f : kFiles) EXPECT_EQ(t.Requests(f.path), 1) << f.path;
        EXPECT_EQ(ReadRecord<ResListTemplate>(t.ReadFile(t.DataRes() + "res_list_all.txt"))->version, "1.0.1");
    }
}

// Leaving a refused entry out would install the list as if that file had arrived: the whole
// list is refused, nothing is fetched and the screen hears UpdateFail.
TEST(DownLoadManager, AListWithARefusedEntryIsNotDownloadedAtAll) {
    // Each length fits in 64 bits by itself, but adding even 1 to this one overflows the total, so
    // the sum has to be checked before it is made.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::vector<ResItemTemplate> extra;
    } cases[] = {
        {"parent segment", {{"../escape.txt", "escape.txt", "m", 1, ""}}},
        {"absolute", {{"/tmp/abs.txt", "abs.txt", "m", 1, ""}}},
        {"the list itself through '.'", {{"./res_list_all.txt", "res_list_all.txt", "m", 1, ""}}},
        {"lengths past 64 bits", {{"x1", "x1", "m", kMax, ""}, {"x2", "x2", "m", 1, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownEnv t;
        std::vector<ResItemTemplate> items = ItemsFor(kFiles);
        // The refused entries go in after two good ones and before the rest. A manager that
        // checked entries while starting downloads would already have asked for ab/a.ab, and the
        // empty request log below would show it.
        items.insert(items.begin() + 2, c.extra.begin(), c.extra.end());
        // The server really has a file where "../escape.txt" points, so its absence on disk comes
        // from the refusal and not from a 404.
        t.WriteServerFile("escape.txt", "x");
        DownLoadManager* m = DownLoadManager::Instance();
        m->Init(t.Release(), items);
        EXPECT_FALSE(m->IsDown());
        // Read before a frame has run: the refusal is reported from inside Init, not by a later
        // callback.
        EXPECT_EQ(t.failures_, 1);
        t.Eng().RunFrames(10);
        EXPECT_TRUE(t.server_.Requests().empty());
        EXPECT_FALSE(fs::exists(t.Data() + "/escape.txt"));
        EXPECT_FALSE(fs::exists(t.DataRes() + "res_list_all.txt"));
        EXPECT_EQ(t.logs_.Count("the update list is not valid"), 1);
    }
}

TEST_F(DownLoadManagerTest, APathListedTwiceIsDownloadedOnce) {
    std::vector<ResItemTemplate> items = ItemsFor(kFiles);
    // The repeat has another MD5 and a length of 1. The first entry wins: the count stays at 5 and
    // the 70000 bytes pass their check, which they could not do against "other".
    items.push_back({"ab/a.ab", "a.ab", "other", 1, ""});
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(Release(), items);
    EXPECT_EQ(m->MaxTaskNum(), 5);
    ASSERT_TRUE(RunToSuccess());
    ExpectInPlace(kFiles);
    EXPECT_EQ(Requests("ab/a.ab"), 1);
    EXPECT_EQ(logs_.Count("listed twice"), 1);
}

// The address is encoded segment by segment; the file lands under the name the list gives.
TEST_F(DownLoadManagerTest, NamesWithReservedCharactersArriveUnderTheirListedNames) {
    // Each name breaks differently if sent as it is: '#' starts a fragment and '?' a query, and
    // "p%41.ab" would be decoded to "pA.ab" unless its '%' goes out as "%25". "ui..v2.ab" has two
    // dots inside a segment, which must not be taken for a parent folder.
    const std::vector<ContentFile> files = {
        {"ab/a b.ab", "space"},
        {"ab/x#1.ab", "hash"},
        {"ab/p%41.ab", "percent"},
        {"ab/q?.ab", "question"},
        {"ab/plus+semi;.ab", "sub-delims"},
        {"dir with space/ü.txt", "utf-8"},
        {"ab/ui..v2.ab", "dots"},
    };
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(Release(files), ItemsFor(files));
    ASSERT_TRUE(RunToSuccess());
    ExpectInPlace(files);
    for (const ContentFile& f : files) EXPECT_EQ(Requests(f.path), 1) << f.path;
    EXPECT_EQ(logs_.Count("下载错误"), 0);
}

// A file that never arrives: passes go on without a limit, but each waits longer than the last
// (1, 2, 4, 8, 16 s), and from the fifth pass on the screen is told once that it may offer RETRY,
// which starts a pass at once.
TEST_F(DownLoadManagerTest, AFileThatKeepsFailingIsRetriedAfterGrowingPausesAndReportedOnce) {
    const std::string url = Release();
    server_.SetFault("/1.0.1/" + kFiles[0].path, HttpFault::Status(404));
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(url, ItemsFor(kFiles));
    std::vector<double> askedAt;
    std::vector<int> failuresAt;
    ASSERT_TRUE(Pump(
        [&] {
            // The condition runs again and again while pumping, so a growing request count marks
            // the start of a new pass. The failure count is taken at the same moment, which ties
            // it to that pass.
            if (Requests(kFiles[0].path) > static_cast<int>(askedAt.size())) {
                askedAt.push_back(Eng().RealTime());
                failuresAt.push_back(failures_);
            }
            // Six requests give the five gaps that are compared with the pauses below.
            return askedAt.size() >= 6;
        },
        60));
    const double pauses[] = {1, 2, 4, 8, 16};
    for (int i = 0; i < 5; ++i) {
        const double gap = askedAt[i + 1] - askedAt[i];
        EXPECT_GE(gap, pauses[i]) << "before pass " << i + 2;
        EXPECT_LT(gap, pauses[i] + 5.0) << "before pass " << i + 2;  // frames run while the request is out
    }
    EXPECT_EQ(failuresAt[3], 0);  // pass 4: still quiet
    EXPECT_EQ(failuresAt[4], 1);  // pass 5: the warning, and the screen hears of it
    // Waits for the warning to be logged a second time, which proves that another pass failed
    // after the screen was told.
    ASSERT_TRUE(Pump([&] { return logs_.Count("已经尝试过3次重新下载还是下载失败") >= 2; }, 30));
    EXPECT_EQ(failures_, 1);  // once, though the passes go on
    EXPECT_TRUE(m->IsDown());
    EXPECT_EQ(successes_, 0);

    // RETRY: the pass starts now, not after the next pause.
    server_.ClearFault("/1.0.1/" + kFiles[0].path);
    const int before = Requests(kFiles[0].path);
    const double pressedAt = Eng().RealTime();
    m->Init(url, ItemsFor(kFiles));
    ASSERT_TRUE(Pump([&] { return Requests(kFiles[0].path) > before; }));
    EXPECT_LT(Eng().RealTime() - pressedAt, 5.0);  // the next pause would be 30 s
    ASSERT_TRUE(Pump([&] { return successes_ > 0; }));
    // Exactly one more request: the pass that was waiting out its pause must not run as well once
    // RETRY has started a new one.
    EXPECT_EQ(Requests(kFiles[0].path), before + 1);
    ExpectInPlace(kFiles);
}

TEST(DownLoadManager, SpeedAndTimeLeftOfAFiveSecondWindow) {
    // Speed is the bytes of the window divided by 5, and time left is the remainder divided by
    // speed: 3000000 / 5 = 600000, and 12000000 / 600000 = 20 s. A speed that rounds to 0 gives 0
    // s, not a division by zero. In the last row 10000000000 is capped to the int maximum, but the
    // 400 s come from the uncapped speed; the capped one would give 1862.
    const struct {
        std::int64_t delta, remaining;
        int speed, left;
    } cases[] = {
        {3000000, 12000000, 600000, 20},
        {4, 12000000, 0, 0},
        {5, 10, 1, 10},
        {0, 100, 0, 0},
        {-100, 100, 0, 0},
        {50000000000LL, 4000000000000LL, 2147483647, 400},
    };
    for (const auto& c : cases) {
        const auto r = DownLoadManager::ComputeSpeedTime(c.delta, c.remaining);
        EXPECT_EQ(r.speed, c.speed) << c.delta;
        EXPECT_EQ(r.secondsLeft, c.left) << c.delta;
    }
}

TEST_F(DownLoadManagerTest, SpeedIsReportedAtTheStartAndEveryFiveSecondsOnlyWithAProgressListener) {
    const std::string url = Release();
    server_.SetFault("/1.0.1/" + kFiles[4].path, HttpFault::StallAfter(0));  // keeps the run going
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(url, ItemsFor(kFiles));
    // About three seconds of frames without a listener. The clock fields must stay at their
    // starting values, so that the first report comes when somebody listens.
    Eng().RunFrames(60 * 3);
    EXPECT_FALSE(m->isSart);
    EXPECT_EQ(m->curTime, 1000);
    EXPECT_EQ(m->timeLength, 0);

    std::vector<float> progress;
    std::vector<std::pair<int, int>> reports;
    // The events are static and the lambdas refer to local vectors, so the handles are kept and
    // removed at the end; otherwise a later test would call into vectors that are gone.
    const auto p = LaunchManager::UpdatePorgress.Add([&](float f) { progress.push_back(f); });
    const auto s = LaunchManager::UpdateSpeedTime.Add([&](int speed, int left) { reports.emplace_back(speed, left); });
    const double start = Eng().GameTime();
    while (Eng().GameTime() < 11.5) Eng().Frame();
    // Reports follow multiples of five on the game clock, not the moment of subscription:
    // listening from about 3 s gives 3, 5 and 10, not 3, 8 and 13. The loop ends at 11.5, before
    // the next one at 15.
    EXPECT_EQ(reports.size(), 3u);  // the first frame with a listener, then t = 5 and t = 10
    EXPECT_GT(start, 2.9);
    EXPECT_TRUE(m->isSart);
    EXPECT_EQ(m->curTime, 10);
    ASSERT_FALSE(progress.empty());
    // Progress stays below 1 because the 200000-byte file does not arrive during this run.
    for (float f : progress) EXPECT_TRUE(f >= 0 && f < 1) << f;
    for (const auto& [speed, left] : reports) EXPECT_TRUE(speed >= 0 && left >= 0);
    LaunchManager::UpdatePorgress.Remove(p);
    LaunchManager::UpdateSpeedTime.Remove(s);
}

TEST_F(DownLoadManagerTest, TheFinishedListIsStoredWhileFilesArriveAndOnPause) {
    const std::string url = Release();
    // A stall of 600 seconds outlasts the test, so the fifth file neither arrives nor ends the
    // run, and the stored list can only come from a save made on the way.
    server_.SetFault("/1.0.1/" + kFiles[4].path, HttpFault::StallAfter(100, std::chrono::seconds(600)));
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(url, ItemsFor(kFiles));
    // The four quick files arrive while the fifth hangs: they are on record before the end.
    ASSERT_TRUE(Pump([&] {
        const auto stored = ReadRecord<std::vector<ResItemTemplate>>(Stored());
        return stored && stored->size() == 4;
    }));
    EXPECT_TRUE(m->IsDown());

    // Empties the record first, so the four entries read next must have been written by the pause
    // itself. No frame runs in between, so the save has to happen inside SetPaused.
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, "");
    Eng().SetPaused(true);
    EXPECT_EQ(ReadRecord<std::vector<ResItemTemplate>>(Stored())->size(), 4u);
}

TEST_F(DownLoadManagerTest, ClearDownForgetsEverythingAndQuitStoresAnEmptyList) {
    const std::string url = Release();
    server_.SetFault("/1.0.1/" + kFiles[0].path, HttpFault::StallAfter(100, std::chrono::seconds(600)));
    DownLoadManager* m = DownLoadManager::Instance();
    m->Init(url, ItemsFor(kFiles));
    // The other four files have to be finished first, or the clearing below would have nothing to
    // forget.
    ASSERT_TRUE(Pump([&] { return m->GetFinishItems().size() == 4; }));
    m->ClearDown();
    EXPECT_FALSE(m->IsDown());
    EXPECT_TRUE(m->GetFinishItems().empty());
    EXPECT_EQ(Stored(), "");
    // Gives a save that was already queued, or the stalled download, time to write the old list
    // back after the clearing.
    Eng().RunFrames(30);
    EXPECT_EQ(Stored(), "");
    ShutdownEngine();
    // Quitting stores the list even when it is empty, so the record changes from no text to an
    // empty array.
    EXPECT_EQ(Stored(), "[]");
    EXPECT_EQ(ReadFile(DataRes() + kFiles[0].path), "<missing>");  // the stalled one never landed
    EXPECT_EQ(successes_, 0);
}

TEST_F(DownLoadManagerTest, ABrokenStoredListIsLoggedAndIgnored) {
    // JSON that breaks off in the middle of an entry, as a partly written record would. It must
    // cost only the remembered progress: one log line, an empty list and no exception.
    engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, "[{\"path\":");
    DownLoadManager::Instance()->SetFinishItems();
    EXPECT_TRUE(DownLoadManager::Instance()->GetFinishItems().empty());
    EXPECT_EQ(logs_.Count("parse json error <==> "), 1);
}

}  // namespace
