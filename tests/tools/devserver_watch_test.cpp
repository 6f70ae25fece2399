// torvane-devserver --watch, run as the program on a small content folder: each kind of edit
// is packed and published (or not) as a user of the loop would see it, and clients holding the
// release notification are answered when a release comes out.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "background_tool.h"
#include "engine/crypto/signature.h"
#include "engine/web/http_client.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"
#include "resload/load_lua_mgr.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testtools::BackgroundTool;
using testtools::Binary;

namespace {

const std::string kKey = "Demo-Key-000015";

// A content folder with one script and one bundle, a key pair, and the server folder.
class WatchWorld {
public:
    WatchWorld() {
        dir_.Write("content/Resources/Config/packageConfig.json", R"({"luaKey": ")" + kKey + R"("})");
        dir_.Write("content/Lua/UI/Title.lua", "Title = { text = 'one' }\nreturn Title\n");
        dir_.Write("content/Title/title.txt", "hello");
        fs::create_directories(dir_.Path() / "server");
        const auto keygen =
            testtools::RunTool(Binary("tools/pack/torvane-pack"), {"keygen", (dir_.Path() / "key").string()});
        EXPECT_EQ(keygen.status, 0) << keygen.err;
    }

    // Starts the server; false when it did not come up.
    bool Start(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{
            Server().string(), "--port",           "0",          "--quiet",
            "--watch",         Content().string(), "--sign-key", (dir_.Path() / "key").string()};
        args.insert(args.end(), more.begin(), more.end());
        server_ = std::make_unique<BackgroundTool>(Binary("tools/devserver/torvane-devserver"), args,
                                                   dir_.Path() / "logs", "devserver");
        port_ = server_->FirstLineNumber(20s);
        seen_ = server_->WaitFor("watching ", 20s);
        return port_ > 0 && seen_ != std::string::npos;
    }

    // Waits for the next progress line holding `text`; false (with the log) when none came.
    ::testing::AssertionResult Next(const std::string& text) {
        const std::size_t at = server_->WaitFor(text, 30s, seen_);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no \"" << text << "\" in:\n" << server_->Err();
        seen_ = at;
        return ::testing::AssertionSuccess();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    fs::path Content() const { return dir_.Path() / "content"; }
    fs::path Server() const { return dir_.Path() / "server"; }
    void Write(const std::string& path, const std::string& text) { dir_.Write("content/" + path, text); }
    std::string Read(const std::string& path) const { return testsupport::ReadFile(Server() / path); }

    std::optional<VersionTemplate> Record() const { return ReadRecord<VersionTemplate>(Read("version.json")); }

    // The release number the signature of `version`'s list vouches for; 0 when it does not verify.
    std::int64_t VerifiedRelease(const std::string& version) const {
        engine::PublicKey key;
        if (!engine::PublicKey::Parse(testsupport::ReadFile(dir_.Path() / "key.pub"), key)) return 0;
        std::int64_t release = 0;
        std::string why;
        if (!VerifyRelease(key, Read(version + "/res_list_all.txt"), Read(version + "/res_list_all.txt.sig"), release,
                           &why))
            return 0;
        return release;
    }

    // A script of a release, unscrambled.
    std::string Script(const std::string& version, const std::string& path) const {
        const std::string bytes = Read(version + "/" + path);
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        LoadLuaMgr::DecodeLuaFile(data, kKey);
        return std::string(data.begin(), data.end());
    }

    BackgroundTool& Process() { return *server_; }

private:
    testsupport::TempDir dir_;
    std::unique_ptr<BackgroundTool> server_;
    int port_ = 0;
    std::size_t seen_ = 0;
};

std::vector<std::string> Paths(const ResListTemplate& list) {
    std::vector<std::string> paths;
    for (const ResItemTemplate& item : list.Items()) paths.push_back(item.path);
    return paths;
}

TEST(DevServerWatch, EachEditIsPackedSignedAndPublishedAsTheNextRelease) {
    WatchWorld world;
    ASSERT_TRUE(world.Start()) << world.Process().Err();
    // The first pack is what clients have: nothing is published for it.
    EXPECT_FALSE(fs::exists(world.Server() / "version.json"));

    // A script edit: only the script is new, the release is signed and the record names it.
    world.Write("Lua/UI/Title.lua", "Title = { text = 'two' }\nreturn Title\n");
    ASSERT_TRUE(world.Next("changed: Lua/UI/Title.lua"));
    ASSERT_TRUE(world.Next("release 1 (1.0.1) published: 1 file changed"));
    EXPECT_EQ(world.Script("1.0.1", "Lua/UI/Title.lua"), "Title = { text = 'two' }\nreturn Title\n");
    EXPECT_EQ(world.VerifiedRelease("1.0.1"), 1);
    const auto list = ReadRecord<ResListTemplate>(world.Read("1.0.1/res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.0.1");
    EXPECT_EQ(list->url, world.Base() + "version.json");
    EXPECT_EQ(Paths(*list), (std::vector<std::string>{"Lua/UI/Title.lua", "ab/ab", "ab/lua_list.ab", "ab/title.ab"}));
    auto record = world.Record();
    ASSERT_TRUE(record);
    ASSERT_EQ(record->versions.size(), 1u);
    EXPECT_EQ(record->versions[0].versionCode, "1.0.1");
    EXPECT_EQ(record->versions[0].url, world.Base() + "1.0.1/");
    EXPECT_EQ(record->versions[0].updateType, 1);

    // A bundle's file: that bundle alone is packed again.
    world.Write("Title/title.txt", "hello again");
    ASSERT_TRUE(world.Next("changed: ab/title.ab"));
    ASSERT_TRUE(world.Next("release 2 (1.0.2) published: 1 file changed"));
    EXPECT_EQ(world.VerifiedRelease("1.0.2"), 2);

    // A new script: the script manifest changes with it.
    world.Write("Lua/UI/Shop.lua", "Shop = {}\n");
    ASSERT_TRUE(world.Next("release 3 (1.0.3) published: 2 files changed"));
    EXPECT_EQ(world.Script("1.0.3", "Lua/UI/Shop.lua"), "Shop = {}\n");

    // A template that does not read: reported with its file, nothing published.
    world.Write("Title/Broken.prefab", "{ not json");
    ASSERT_TRUE(world.Next("Title/Broken.prefab"));
    ASSERT_TRUE(world.Next("nothing published"));
    record = world.Record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->maxVersion, "1.0.3");
    EXPECT_FALSE(fs::exists(world.Server() / "1.0.4"));

    // Taking it out again gives the bytes of the last release: nothing new to publish.
    fs::remove(world.Content() / "Title/Broken.prefab");
    ASSERT_TRUE(world.Next("no change to the packed content"));

    // A script deleted: the next release no longer lists it; older releases stay whole.
    fs::remove(world.Content() / "Lua/UI/Shop.lua");
    ASSERT_TRUE(world.Next("release 4 (1.0.4) published"));
    const auto last = ReadRecord<ResListTemplate>(world.Read("1.0.4/res_list_all.txt"));
    ASSERT_TRUE(last);
    EXPECT_EQ(Paths(*last), (std::vector<std::string>{"Lua/UI/Title.lua", "ab/ab", "ab/lua_list.ab", "ab/title.ab"}));
    EXPECT_EQ(world.Script("1.0.3", "Lua/UI/Shop.lua"), "Shop = {}\n");
    EXPECT_EQ(world.Script("1.0.1", "Lua/UI/Title.lua"), "Title = { text = 'two' }\nreturn Title\n");
    // The record keeps only the newest of the releases it made.
    record = world.Record();
    ASSERT_TRUE(record);
    ASSERT_EQ(record->versions.size(), 1u);
    EXPECT_EQ(record->versions[0].versionCode, "1.0.4");

    // The working copy is not served.
    EXPECT_EQ(engine::HttpClient::Get(world.Base() + ".torvane-watch/Res/ab/ab").status, 404);
    EXPECT_EQ(world.Process().Stop(), 0);
}

TEST(DevServerWatch, HeldNotificationsAreAnsweredByTheNextRelease) {
    WatchWorld world;
    // Rate-limited answers take the same path: the feed and the hidden working copy stay as they
    // are.
    // Changes are seen by looking at the files too.
    ASSERT_TRUE(world.Start({"--rate", "100000", "--poll"})) << world.Process().Err();
    ASSERT_NE(world.Process().Err().find("(polling)"), std::string::npos);
    const std::string feed = world.Base() + ".torvane-dev/release";

    // Without a release number the answer comes at once, with the current one.
    auto now = engine::HttpClient::Get(feed);
    ASSERT_TRUE(now.ok) << now.error;
    EXPECT_EQ(now.body, R"({"release":0,"version":"1.0.0"})");
    for (const char* bad : {"?after=x", "?after=0&wait=-1", "?after=0&wait=999"})
        EXPECT_EQ(engine::HttpClient::Get(feed + bad).status, 400) << bad;
    // Any folder's feed is the same one (a client asks beside its version record).
    EXPECT_EQ(engine::HttpClient::Get(world.Base() + "game/.torvane-dev/release").body, now.body);

    // Held by two clients: the release answers both, long before their time is up (a time-out
    // would answer with release 0).
    engine::HttpOptions options;
    options.lowSpeedBytesPerSec = 0;
    auto held = [&] { return engine::HttpClient::Get(feed + "?after=0&wait=60", options); };
    auto first = std::async(std::launch::async, held);
    auto second = std::async(std::launch::async, held);
    // (A request that comes in after the release is answered at once, with the same answer.)
    world.Write("Lua/UI/Title.lua", "Title = { text = 'three' }\n");
    ASSERT_TRUE(world.Next("release 1 (1.0.1) published"));
    for (auto* answer : {&first, &second}) {
        ASSERT_EQ(answer->wait_for(30s), std::future_status::ready);
        const auto r = answer->get();
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, R"({"release":1,"version":"1.0.1"})");
    }
    EXPECT_EQ(engine::HttpClient::Get(world.Base() + ".torvane-watch/Res/ab/ab").status, 404);
    EXPECT_TRUE(engine::HttpClient::Get(world.Base() + "1.0.1/res_list_all.txt").ok);
    // A client that already has the release is not answered until its wait is over.
    const auto quiet = engine::HttpClient::Get(feed + "?after=1&wait=1");
    EXPECT_EQ(quiet.body, R"({"release":1,"version":"1.0.1"})");
    EXPECT_EQ(world.Process().Stop(), 0);
}

TEST(DevServerWatch, AnExistingRecordKeepsItsWhiteListAndEntriesAndTheNextVersionFollowsItsNewest) {
    WatchWorld world;
    std::ofstream(world.Server() / "version.json")
        << R"({"maxVersion":"2.3.4","open_ip_whitelist":true,"ip_whitelist":["10.0.0.1"],)"
           R"("versions":[{"versionCode":"2.3.4","updateType":11,"url":"http://cdn.example/2.3.4/","description":"x"}]})";
    ASSERT_TRUE(world.Start()) << world.Process().Err();
    ASSERT_TRUE(world.Next("next version after 2.3.4"));
    world.Write("Lua/UI/Title.lua", "Title = {}\n");
    ASSERT_TRUE(world.Next("release 1 (2.3.5) published"));
    world.Write("Lua/UI/Title.lua", "Title = { again = true }\n");
    ASSERT_TRUE(world.Next("release 2 (2.3.6) published"));
    const auto record = world.Record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->maxVersion, "2.3.6");
    EXPECT_TRUE(record->open_ip_whitelist);
    EXPECT_EQ(record->ip_whitelist, std::vector<std::string>{"10.0.0.1"});
    ASSERT_EQ(record->versions.size(), 2u);
    EXPECT_EQ(record->versions[0].versionCode, "2.3.6");
    EXPECT_EQ(record->versions[1].versionCode, "2.3.4");
    EXPECT_EQ(record->versions[1].updateType, 11);
}

TEST(DevServerWatch, RefusesWhatItCannotWatch) {
    testsupport::TempDir dir;
    dir.Write("content/Lua/UI/A.lua", "A = {}");
    fs::create_directories(dir.Path() / "server");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"no content folder",
         {(dir.Path() / "server").string(), "--watch", (dir.Path() / "missing").string()},
         "--watch"},
        {"served inside the content",
         {(dir.Path() / "content/Lua").string(), "--port", "0", "--watch", (dir.Path() / "content").string()},
         "lies inside the watched content"},
        {"a bad version",
         {(dir.Path() / "server").string(), "--port", "0", "--watch", (dir.Path() / "content").string(), "--version",
          "one"},
         "is not dot-separated whole numbers"},
        {"a key that is none",
         {(dir.Path() / "server").string(), "--port", "0", "--watch", (dir.Path() / "content").string(), "--sign-key",
          dir.Write("key", "not a key").string()},
         "the signing key is not usable"},
        {"a signing key without --watch",
         {(dir.Path() / "server").string(), "--sign-key", (dir.Path() / "key").string()},
         "--watch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = testtools::RunTool(Binary("tools/devserver/torvane-devserver"), c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
