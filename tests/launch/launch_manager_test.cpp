/*
 * Runs the launch flow against a local server and checks its decisions, its effect on disk and its
 * stored preferences. A test first writes the packaged list, publishes a release and serves a
 * version record; Launch then starts the flow and returns the sequence of reports, after which the
 * test looks at the update list, files, preferences and log. Tables that launch build a new Flow
 * for each row, because LaunchManager and the notifications are shared by the whole process.
 * Version comparison, list comparison and size formatting are called directly, without an engine.
 */
#include "launch/launch_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/paths/builtin_resources.h"
#include "engine/prefs/pref_store.h"
#include "launch/down_load_manager.h"
#include "launch/launch_tool.h"
#include "launch/record_json.h"
#include "launch_fixture.h"
#include "resload/res_config.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;
using launchtest::ContentFile;
using launchtest::ListOf;

namespace {

// WAIT is an interim report, so {} and {WAIT} are not final, while {NONE} and {WAIT, UPDATE} are.
bool Final(const std::vector<LAUNCH_STYLE>& shown) { return !shown.empty() && shown.back() != LAUNCH_STYLE::WAIT; }

// A client world with the launch flow's helpers.
struct Flow : launchtest::LaunchEnv {
    // Starts the flow and pumps until a final report (anything but WAIT).
    std::vector<LAUNCH_STYLE> Launch() {
        LaunchManager::Instance()->StartLaunch();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // after a time-out the reports so far still go back for comparison.
        EXPECT_TRUE(Pump([this] { return Final(Shown()); })) << "no final report";
        Eng().RunFrames(3);  // nothing more may follow a final report
        return Shown();
    }
    static Version Entry(const std::string& code, int type, const std::string& url) {
        return Version{code, type, url, "d"};
    }
};

// Holds one world for the whole test. The tables use plain TEST instead, since a fixture's engine
// would exist beside the one each row makes.
class LaunchManagerTest : public ::testing::Test, public Flow {};

using S = LAUNCH_STYLE;

// Each row gives the complete report sequence. WAIT comes first just in the rows where the flow
// goes on to fetch the server's file list; package offers and early exits report once. The rows
// show type 1 as a file update, 2 as a forced and 3 as an optional package, with 11 and 12 as the
// white-list forms of 1 and 2.
TEST(LaunchManager, DecisionTable) {
    struct Case {
        const char* name;
        std::function<void(Flow&)> setup;
        std::vector<S> shown;
        std::string curUrlPart;  // checked when not empty
    };
    // The packaged list carries the record's address, which is how the flow gets to the version
    // record. Used alone, it leaves that address without an answer.
    const auto packaged = [](Flow& t) { t.WritePackagedList(ListOf("1.0.0", t.RecordUrl(), launchtest::kReleaseOne)); };
    // Builds a row's setup. The returned lambda outlives this call, so it captures by value. The
    // entries come from a function of the world because their addresses depend on that world's
    // server.
    const auto record = [packaged](std::vector<Version> (*entries)(Flow&), bool white = false) {
        return [=](Flow& t) {
            packaged(t);
            VersionTemplate r;
            r.open_ip_whitelist = white;
            // The client's address is in the record in every row; the flag alone decides whether
            // it counts as white-listed.
            r.ip_whitelist = {"127.0.0.1"};
            r.versions = entries(t);
            t.ServeRecord(r);
        };
    };
    const Case cases[] = {
        {"no packaged list", [](Flow&) {}, {S::NONE}, ""},
        {"packaged list not JSON",
         [](Flow& t) { t.dir_.Write("packaged/Res/res_list_all.txt", "{oops"); },
         {S::NONE},
         ""},
        {"version record missing", packaged, {S::NONE}, ""},
        {"version record not JSON",
         [packaged](Flow& t) {
             packaged(t);
             t.server_.SetBody("/version.json", "<html>maintenance</html>");
         },
         {S::NONE},
         ""},
        {"no versions", record([](Flow&) { return std::vector<Version>{}; }), {S::NONE}, ""},
        {"only type 0",
         record([](Flow&) { return std::vector<Version>{Flow::Entry("2.0.0", 0, "x")}; }),
         {S::NONE},
         ""},
        {"update not newer",
         record([](Flow& t) {
             // The published version equals the packaged 1.0.0, so the flow stops before it
             // fetches a list and WAIT is not reported.
             return std::vector<Version>{Flow::Entry("1.0.0", 1, t.Publish("1.0.0", launchtest::kReleaseOne))};
         }),
         {S::NONE},
         ""},
        {"update with changes",
         record([](Flow& t) {
             return std::vector<Version>{Flow::Entry("1.0.1", 1, t.Publish("1.0.1", launchtest::kReleaseTwo))};
         }),
         {S::WAIT, S::UPDATE},
         "/1.0.1/"},
        {"update with the same files",
         record([](Flow& t) {
             // The version is newer but every path and MD5 matches the packaged list, so the
             // comparison leaves nothing to download.
             return std::vector<Version>{Flow::Entry("1.0.1", 1, t.Publish("1.0.1", launchtest::kReleaseOne))};
         }),
         {S::WAIT, S::NONE},
         ""},
        {"server list missing",
         record([](Flow& t) { return std::vector<Version>{Flow::Entry("1.0.1", 1, t.server_.Url("/gone/"))}; }),
         {S::WAIT, S::NONE},
         ""},
        {"server list not JSON",
         record([](Flow& t) {
             // A list that arrives but does not parse ends like one that is missing: the game
             // starts on what it has.
             t.WriteServerFile("bad/res_list_all.txt", "502 Bad Gateway");
             return std::vector<Version>{Flow::Entry("1.0.1", 1, t.server_.Url("/bad/"))};
         }),
         {S::WAIT, S::NONE},
         ""},
        {"forced package",
         record([](Flow&) {
             return std::vector<Version>{Version{"2.0.0", 2, "http://store/page", ""}};
         }),
         {S::FORCE},
         "http://store/page"},
        {"optional package",
         record([](Flow&) {
             return std::vector<Version>{Version{"2.0.0", 3, "http://store/opt", ""}};
         }),
         {S::OPTIONS},
         "http://store/opt"},
        {"unknown type",
         record([](Flow&) {
             return std::vector<Version>{Version{"2.0.0", 5, "", ""}};
         }),
         {S::NONE},
         ""},
        {"white-list type decides for a client not on the list",
         record([](Flow&) {
             // The white list is switched off here, so the type 12 entry applies to this client
             // and gives FORCE, not the plain update listed after it.
             return std::vector<Version>{Version{"2.0.0", 12, "http://store/w", ""}, Flow::Entry("1.0.1", 1, "x")};
         }),
         {S::FORCE},
         "http://store/w"},
        {"white-listed client skips the plain types",
         record(
             [](Flow&) {
                 // A white-listed client passes over types 1 and 3, which leaves no entry and ends
                 // as an empty record does.
                 return std::vector<Version>{Flow::Entry("1.0.1", 1, "x"), Version{"2.0.0", 3, "http://store/o", ""}};
             },
             true),
         {S::NONE},
         ""},
        {"white-listed client takes a white-list update",
         record(
             [](Flow& t) {
                 return std::vector<Version>{Flow::Entry("1.0.1", 1, "x"),
                                             Flow::Entry("1.0.2", 11, t.Publish("1.0.2", launchtest::kReleaseTwo))};
             },
             true),
         {S::WAIT, S::UPDATE},
         "/1.0.2/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a fresh folder, server and engine.
        Flow t;
        c.setup(t);
        EXPECT_EQ(t.Launch(), c.shown);
        // Only a part is compared, because the table cannot know the address of the row's server.
        if (!c.curUrlPart.empty()) {
            EXPECT_NE(LaunchManager::Instance()->GetCurUrl().find(c.curUrlPart), std::string::npos)
                << LaunchManager::Instance()->GetCurUrl();
        }
    }
}

TEST_F(LaunchManagerTest, AnUpdateListsTheChangedFilesAndKeepsTheStaleOnesUntilItIsInstalled) {
    WritePackagedList(ListOf("1.0.0", RecordUrl(), launchtest::kReleaseOne));
    // These stand for the content in use. Release two drops old.txt and changes ab/ui.ab, so the
    // check could disturb either of them.
    WriteWritableFile("old.txt", "old");
    WriteWritableFile("ab/ui.ab", "ui v1");
    const std::string url = Publish("1.0.1", launchtest::kReleaseTwo);
    VersionTemplate r;
    r.versions = {Version{"1.0.1", 1, url, ""}};
    ServeRecord(r);

    EXPECT_EQ(Launch(), (std::vector<S>{S::WAIT, S::UPDATE}));
    LaunchManager* m = LaunchManager::Instance();
    // ASSERT, because the next lines index into the list. Lua/Main.lua is absent from it: its path
    // and MD5 are the same in both releases.
    ASSERT_EQ(m->updateList.size(), 2u);
    EXPECT_EQ(m->updateList[0].path, "ab/ui.ab");
    EXPECT_EQ(m->updateList[1].path, "new.txt");
    // "ui v2" has 5 bytes and "new" has 3.
    EXPECT_EQ(m->GetMaxLength(), 5 + 3);
    EXPECT_EQ(m->GetCurUrl(), url);
    EXPECT_EQ(m->GetResVersion(), "1.0.0");
    // Gone from the server's list, but part of the version in use until the new one is in.
    EXPECT_EQ(ReadFile(DataRes() + "old.txt"), "old");
    EXPECT_EQ(ReadFile(DataRes() + "ab/ui.ab"), "ui v1");  // changed, but only the install replaces it
    // The offered version is stored during the check, before any download. A later launch compares
    // it to decide whether finished files still count.
    EXPECT_EQ(engine::PrefStore::Shared().GetString(LaunchManager::UPDATE_VERSION_CODE), "1.0.1");
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(engine::PrefStore::Shared().GetInt("versionType", -1), 0);

    // The install switches to the new list, and only then takes the dropped file away.
    m->StartUpdate();
    // Waits for either outcome, so a failed update ends the wait at once instead of running into
    // the time limit.
    ASSERT_TRUE(Pump([this] { return successes_ > 0 || failures_ > 0; }));
    EXPECT_EQ(successes_, 1);
    EXPECT_FALSE(fs::exists(DataRes() + "old.txt"));
    EXPECT_EQ(ReadFile(DataRes() + "ab/ui.ab"), "ui v2");
    EXPECT_EQ(ReadFile(DataRes() + "new.txt"), "new");
    // The installed list must parse and carry the new version, since it now describes the files in
    // use.
    const auto installed = ReadRecord<ResListTemplate>(ReadFile(DataRes() + "res_list_all.txt"));
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->version, "1.0.1");
}

TEST_F(LaunchManagerTest, UnsafeLocalPathsAreNeverDeleted) {
    // A tampered local list whose entries are gone from the server's list.
    ResListTemplate local = ListOf("1.0.0", RecordUrl(), launchtest::kReleaseOne);
    // Paths are taken relative to data/Res/, so this one leads to data/victim.txt, outside the
    // content folder; the next entry begins with a slash and names a file in the temporary root.
    local.res_list->push_back({"../victim.txt", "victim.txt", "x", 1, ""});
    local.res_list->push_back({"/" + dir_.Str() + "/victim2.txt", "victim2.txt", "x", 1, ""});
    WritePackagedList(local);
    dir_.Write("data/victim.txt", "keep me");
    dir_.Write("victim2.txt", "keep me too");
    // The server keeps all of release one, so the two added local entries are the only ones it no
    // longer lists.
    ResListTemplate server = ListOf("1.0.1", RecordUrl(), launchtest::kReleaseOne);
    server.res_list->push_back({"ok.txt", "ok.txt", "m", 2, ""});
    // A second entry for the same path with another MD5. The first one wins: one item, a total of
    // 2 rather than 4, and one log line.
    server.res_list->push_back({"ok.txt", "ok.txt", "m2", 2, ""});
    WriteServerFile("1.0.1/res_list_all.txt", WriteRecord(server));
    VersionTemplate r;
    r.versions = {Version{"1.0.1", 1, server_.Url("/1.0.1/"), ""}};
    ServeRecord(r);

    EXPECT_EQ(Launch(), (std::vector<S>{S::WAIT, S::UPDATE}));
    const auto& list = LaunchManager::Instance()->updateList;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "ok.txt");
    EXPECT_EQ(LaunchManager::Instance()->GetMaxLength(), 2);
    EXPECT_EQ(ReadFile(Data() + "/victim.txt"), "keep me");
    EXPECT_EQ(ReadFile(dir_.Str() + "/victim2.txt"), "keep me too");
    EXPECT_EQ(logs_.Count("listed twice"), 1);
    // Both refusals are logged during the check; no install is started in this test.
    EXPECT_EQ(logs_.Count("not deleted"), 2);
}

// An entry counts as installed when some local entry has both its path and its MD5. In the last
// row "ab" + "c" and "a" + "bc" both join to "abc", so a key glued together without a separator
// would wrongly match.
TEST(LaunchManager, ChangedFilesMatchInstalledEntriesByPathAndMd5) {
    using Items = std::vector<ResItemTemplate>;
    auto item = [](const char* path, const char* md5, std::int64_t length) {
        return ResItemTemplate{path, path, md5, length, ""};
    };
    struct Case {
        const char* what;
        Items local, server, changed;
    };
    const std::vector<Case> cases = {
        {"nothing installed", {}, {item("a", "1", 1), item("b", "2", 2)}, {item("a", "1", 1), item("b", "2", 2)}},
        {"same path and MD5 is installed",
         {item("a", "1", 1)},
         {item("a", "1", 1), item("b", "2", 2)},
         {item("b", "2", 2)}},
        {"same MD5 under another path is not", {item("x", "1", 1)}, {item("a", "1", 1)}, {item("a", "1", 1)}},
        {"a path listed twice locally matches either MD5",
         {item("a", "0", 1), item("a", "1", 1)},
         {item("a", "1", 1)},
         {}},
        {"a server repeat counts once, the first", {}, {item("a", "1", 1), item("a", "2", 5)}, {item("a", "1", 1)}},
        {"the split between path and MD5 is not blurred",
         {item("ab", "c", 1)},
         {item("a", "bc", 1)},
         {item("a", "bc", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResListTemplate local{"1.0.0", "", "", "", c.local};
        // Starts at -1, so a row without changes shows that ChangedFiles writes the 0 itself.
        std::int64_t total = -1;
        EXPECT_EQ(LaunchManager::ChangedFiles(local, c.server, total), c.changed);
        // The total covers the returned items alone: in the row with a server repeat, lengths 1
        // and 5 give 1.
        std::int64_t expected = 0;
        for (const ResItemTemplate& i : c.changed) expected += i.length;
        EXPECT_EQ(total, expected);
    }
}

// One entry the client refuses makes the whole server list invalid: nothing is deleted,
// nothing offered, the game starts on what is installed. Names that merely hold dots are fine.
TEST(LaunchManager, AServerListWithARefusedEntryOrImpossibleLengthsIsNotUsed) {
    // One such length still fits into 64 bits; the sum of two does not, so the last row is about
    // the total and not about a single entry.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::vector<ResItemTemplate> extra;
        bool usable;
    } cases[] = {
        {"dots inside a name", {{"ab/ui..v2.ab", "ui..v2.ab", "m", 4, ""}, {"a..b", "a..b", "m", 1, ""}}, true},
        {"parent segment", {{"../../escape.txt", "escape.txt", "m", 1, ""}}, false},
        {"backslash", {{"a\\b.txt", "b.txt", "m", 1, ""}}, false},
        {"absolute", {{"/etc/x", "x", "m", 1, ""}}, false},
        {"the list itself through '.'", {{"./res_list_all.txt", "res_list_all.txt", "m", 1, ""}}, false},
        {"a '.' segment", {{"ab/./ui.ab", "ui.ab", "m", 1, ""}}, false},
        {"lengths past 64 bits", {{"big1", "big1", "m", kMax, ""}, {"big2", "big2", "m", kMax, ""}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Flow t;
        t.WritePackagedList(ListOf("1.0.0", t.RecordUrl(), launchtest::kReleaseOne));
        // Release two does not list old.txt, so it would be removed if the list were accepted and
        // installed.
        t.WriteWritableFile("old.txt", "old");
        ResListTemplate server = ListOf("1.0.1", t.RecordUrl(), launchtest::kReleaseTwo);
        for (const ResItemTemplate& e : c.extra) server.res_list->push_back(e);
        t.WriteServerFile("1.0.1/res_list_all.txt", WriteRecord(server));
        VersionTemplate r;
        r.versions = {Version{"1.0.1", 1, t.server_.Url("/1.0.1/"), ""}};
        t.ServeRecord(r);

        const auto shown = t.Launch();
        if (c.usable) {
            EXPECT_EQ(shown, (std::vector<S>{S::WAIT, S::UPDATE}));
            // Release two brings two changed files and the extra entries come on top: the row with
            // dots gives 2 + 2 = 4.
            EXPECT_EQ(LaunchManager::Instance()->updateList.size(), 2u + c.extra.size());
            EXPECT_EQ(t.ReadFile(t.DataRes() + "old.txt"), "old");  // until the install
        } else {
            EXPECT_EQ(shown, (std::vector<S>{S::WAIT, S::NONE}));
            EXPECT_TRUE(LaunchManager::Instance()->updateList.empty());
            EXPECT_EQ(t.ReadFile(t.DataRes() + "old.txt"), "old");  // nothing deleted on its word
            // One message per list, also in the row where two entries together cause the refusal.
            EXPECT_EQ(t.logs_.Count("is not valid"), 1);
        }
    }
}

TEST(LaunchManager, OverlayInstallDropsOlderDownloadsOnly) {
    struct Case {
        const char* packaged;
        const char* writable;
        bool overlay;
    };
    for (const Case c : {Case{"1.1.0", "1.0.9", true}, Case{"1.0.9", "1.1.0", false}, Case{"1.0.10", "1.0.9", true}}) {
        SCOPED_TRACE(std::string(c.packaged) + " over " + c.writable);
        Flow t;
        t.WritePackagedList(ListOf(c.packaged, t.RecordUrl(), launchtest::kReleaseOne));
        t.WriteWritableList(ListOf(c.writable, t.RecordUrl(), launchtest::kReleaseTwo));
        t.WriteWritableFile("ab/ui.ab", "downloaded");
        // The choice between the two lists is made locally, so it takes effect although the check
        // ends without a record.
        EXPECT_EQ(t.Launch(), std::vector<S>{S::NONE});  // no version record served
        EXPECT_EQ(LaunchManager::Instance()->GetResVersion(), c.overlay ? c.packaged : c.writable);
        EXPECT_EQ(fs::exists(t.DataRes() + "ab/ui.ab"), !c.overlay);
        EXPECT_EQ(t.logs_.Count("覆盖安装==1"), c.overlay ? 1 : 0);
    }
}

// Finished downloads belong to one target version. With 1.0.1 stored and 1.0.1 offered they are
// kept; with 0.9.0 stored they are discarded, in memory and in the preferences.
TEST(LaunchManager, TheFinishedListIsKeptOnlyForTheSameVersionCode) {
    // Describes the same bytes as release two's ab/ui.ab, hence the finished length of 5 below.
    const std::string stored = WriteRecord(std::vector<ResItemTemplate>{launchtest::ItemFor({"ab/ui.ab", "ui v2"})});
    for (const char* code : {"1.0.1", "0.9.0"}) {
        SCOPED_TRACE(code);
        Flow t;
        // Written after the world is built, because building it resets the process-wide state, and
        // before Launch reads the values.
        engine::PrefStore::Shared().SetString(LaunchManager::UPDATE_VERSION_CODE, code);
        engine::PrefStore::Shared().SetString(DownLoadManager::DOWN_FINISH_KEY, stored);
        t.WritePackagedList(ListOf("1.0.0", t.RecordUrl(), launchtest::kReleaseOne));
        VersionTemplate r;
        r.versions = {Version{"1.0.1", 1, t.Publish("1.0.1", launchtest::kReleaseTwo), ""}};
        t.ServeRecord(r);
        EXPECT_EQ(t.Launch(), (std::vector<S>{S::WAIT, S::UPDATE}));
        const bool same = std::string(code) == "1.0.1";
        EXPECT_EQ(DownLoadManager::Instance()->GetFinishItems().size(), same ? 1u : 0u);
        EXPECT_EQ(LaunchManager::Instance()->GetFinishLength(), same ? 5 : 0);
        EXPECT_EQ(engine::PrefStore::Shared().GetString(DownLoadManager::DOWN_FINISH_KEY), same ? stored : "");
        // Both rows end with the offered version stored, whatever was there before.
        EXPECT_EQ(engine::PrefStore::Shared().GetString(LaunchManager::UPDATE_VERSION_CODE), "1.0.1");
    }
}

TEST(CompareVersion, ComparesPartByPartAsNumbers) {
    testsupport::LogCapture log;
    struct Case {
        const char* v1;
        const char* v2;
        bool newer;
        bool error;
    };
    const Case cases[] = {
        {"1.0.10", "1.0.9", true, false},  {"1.0.9", "1.1.0", false, false}, {"1.2", "1.2.1", false, false},
        {"1.2.1", "1.2", false, true},     {"1.2.3", "1.2.3", false, false}, {"2", "1.9.9", true, false},
        {"1.x", "1.0", false, true},       {"", "1.0", false, true},         {"1.0", "", false, true},
        {"99999999999", "1", false, true},
    };
    for (const Case& c : cases) {
        // Without this, errors of earlier rows would add to the count.
        log.Clear();
        EXPECT_EQ(LaunchManager::CompareVersion(c.v1, c.v2), c.newer) << c.v1 << " vs " << c.v2;
        EXPECT_EQ(log.Count(engine::LogType::Error, "比较版本出错"), c.error ? 1 : 0) << c.v1 << " vs " << c.v2;
    }
}

// One MB is 1048576 bytes, shown with two decimals: 600000 / 1048576 = 0.572 gives "0.57MB".
// Anything that would show less, including zero and negative lengths, gives "0.01MB". The
// 3000000000 row needs a length wider than 32 bits.
TEST(LaunchTool, LengthToStrMB) {
    const struct {
        std::int64_t length;
        const char* text;
    } cases[] = {{0, "0.01MB"},       {1, "0.01MB"},      {1572864, "1.50MB"},
                 {1048576, "1.00MB"}, {600000, "0.57MB"}, {3000000000LL, "2861.02MB"},
                 {-5, "0.01MB"}};
    for (const auto& c : cases) EXPECT_EQ(LaunchTool::LengthToStrMB(c.length), c.text) << c.length;
}

TEST_F(LaunchManagerTest, ClientAddressLookUps) {
    EXPECT_EQ(LaunchTool::GetPublicIP(), "127.0.0.1");
    EXPECT_EQ(LaunchTool::GetLocalIP(), "127.0.0.1");
    // The page answers but holds no address. The result is empty and nothing is logged, as the
    // count of 1 after the server error below shows.
    server_.SetBody("/ip", "no address here");
    EXPECT_EQ(LaunchTool::GetPublicIP(), "");
    EXPECT_EQ(LaunchTool::GetClientIp(), "127.0.0.1");  // the local interface stands in

    server_.SetFault("/ip", testsupport::HttpFault::Status(500));
    EXPECT_EQ(LaunchTool::GetPublicIP(), "");
    EXPECT_EQ(logs_.Count("获取异常"), 1);

    // This configuration has neither the echo page nor the local probe, so both look-ups behind
    // GetClientIp fail and each logs once, which takes the count from 1 to 3.
    engine::BuiltinResources::Register("Config/packageConfig", R"({"versionCode":"1.0.0"})");
    // Drops the configuration read earlier, so that the one just registered is used.
    ResConfig::Reset();
    EXPECT_EQ(LaunchTool::GetClientIp(), "");
    EXPECT_EQ(logs_.Count("获取异常"), 3);
    EXPECT_EQ(LaunchManager::Instance()->GetConfigVersion(), "1.0.0");
}

}  // namespace
