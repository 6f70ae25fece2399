// The client run as a program against nginx on loopback, the way a player's phone meets a
// real update server: a whole update, a forced and an optional package, and a client killed in
// the middle of an update and started again (finished files kept, cut-off ones resumed).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/prefs/pref_store.h"
#include "launch/down_load_manager.h"
#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "resload/file_tool.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using testtools::Binary;
using testtools::RunTool;

namespace {

// Whether the file holds exactly `bytes` (without printing bytes into a failure message).
bool Holds(const fs::path& file, const std::string& bytes) {
    return fs::exists(file) && testsupport::ReadFile(file) == bytes;
}

std::string Bytes(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed * 101 + i / 509) & 0xff);
    return s;
}

// A client installed with content 1.0.0, a release folder served by nginx, and the tools.
class ClientWorld {
public:
    using Files = std::map<std::string, std::string>;

    explicit ClientWorld(const std::string& nginxExtra = "") : nginx_(dir_.Path() / "server", nginxExtra) {}

    std::string Base() const { return nginx_.BaseUrl(); }
    fs::path DataRes() const { return dir_.Path() / "data/Res"; }

    // Packages `v1` as the installed content 1.0.0 and releases `v2` as 1.1.0.
    void Install(const Files& v1, const Files& v2, int updateType = 1, const std::string& page = "") {
        for (const auto& [path, bytes] : v1) dir_.Write("packaged/Res/" + path, bytes);
        for (const auto& [path, bytes] : v2) dir_.Write("v2/Res/" + path, bytes);
        const std::string record = Base() + "version.json";
        Pack({"reslist", (dir_.Path() / "packaged/Res").string(), "--version", "1.0.0", "--url", record});
        Pack({"reslist", (dir_.Path() / "v2/Res").string(), "--version", "1.1.0", "--url", record});
        std::vector<std::string> release{
            "release",       (dir_.Path() / "v2/Res").string(), (dir_.Path() / "server").string(), "--base-url", Base(),
            "--update-type", std::to_string(updateType)};
        if (!page.empty()) release.insert(release.end(), {"--page", page});
        Pack(release);
        dir_.Write("app/Resources/Config/packageConfig.json",
                   R"({"versionCode":"1.0.0","channel":"test","buglyAppId":"0123456789",)"
                   R"("addressEchoPage":")" +
                       Base() + R"(ip.txt","localAddressProbe":"127.0.0.1"})");
        dir_.Write("server/ip.txt", "127.0.0.1");
    }

    std::vector<std::string> ClientArgs() const {
        return {Binary("src/app/torvane"),
                "--packaged",
                (dir_.Path() / "packaged").string(),
                "--data",
                (dir_.Path() / "data").string(),
                "--app-data",
                (dir_.Path() / "app").string(),
                "--headless",
                "--yes",
                "--exit-on",
                "GameScene"};
    }

    // Runs the client to its end (a minute at most).
    testtools::ToolRun RunClient() {
        std::vector<std::string> args{"60"};
        for (const std::string& a : ClientArgs()) args.push_back(a);
        return RunTool("timeout", args);
    }

    // The finished list the client has on record now.
    std::vector<ResItemTemplate> StoredFinished() const {
        engine::PrefStore prefs((dir_.Path() / "data/prefs.sqlite").string());
        return ReadRecord<std::vector<ResItemTemplate>>(prefs.GetString(DownLoadManager::DOWN_FINISH_KEY))
            .value_or(std::vector<ResItemTemplate>{});
    }

    // How often each path below /1.1.0/ was asked for, from the `from`-th request on.
    std::map<std::string, int> FileRequests(std::size_t from = 0) const {
        std::map<std::string, int> count;
        const auto log = nginx_.AccessLog();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].rfind("/1.1.0/", 0) == 0) ++count[log[i].substr(7)];
        return count;
    }
    std::size_t RequestCount() const { return nginx_.AccessLog().size(); }
    // Body bytes nginx sent for `path` below /1.1.0/, request by request, from the `from`-th on.
    std::vector<long long> BytesSent(const std::string& path, std::size_t from) const {
        std::vector<long long> sent;
        const auto transfers = nginx_.Transfers();
        for (std::size_t i = from; i < transfers.size(); ++i)
            if (transfers[i].path == "/1.1.0/" + path) sent.push_back(transfers[i].bytes);
        return sent;
    }

    // The files cut off mid-download in the staging folder that can go on (their validator is
    // there), with the bytes they hold.
    std::map<std::string, std::int64_t> Partials() const {
        std::map<std::string, std::int64_t> partials;
        const fs::path staging = dir_.Path() / "data/ResStaging";
        std::error_code ec;
        for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string file = it->path().string();
            if (file.size() < 5 || file.compare(file.size() - 5, 5, ".temp") != 0) continue;
            const auto size = fs::file_size(it->path(), ec);
            if (ec || size == 0 || !fs::exists(file + ".info")) continue;
            const std::string path = fs::relative(it->path(), staging).generic_string();
            partials[path.substr(0, path.size() - 5)] = static_cast<std::int64_t>(size);
        }
        return partials;
    }

    testsupport::TempDir dir_;

private:
    void Pack(const std::vector<std::string>& args) {
        const auto run = RunTool(Binary("tools/pack/torvane-pack"), args);
        ASSERT_EQ(run.status, 0) << run.err;
    }

    testsupport::NginxServer nginx_;
};

const ClientWorld::Files kV1 = {
    {"Lua/Main.lua", "print('1.0.0')"},
    {"Lua/UI/Title.lua", "title"},
    {"ab/title.ab", Bytes(40000, 1)},
    {"ab/same.ab", Bytes(50000, 2)},
};
const ClientWorld::Files kV2 = {
    {"Lua/Main.lua", "print('1.1.0')"}, {"Lua/UI/Shop.lua", "shop"},       {"ab/title.ab", Bytes(40000, 3)},
    {"ab/same.ab", Bytes(50000, 2)},    {"ab/music.ab", Bytes(700000, 4)},
};

class ClientUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    }
};

TEST_F(ClientUpdateTest, UpdatesThroughNginxAndTheNextStartHasNothingToDo) {
    ClientWorld world;
    world.Install(kV1, kV2);
    const auto run = world.RunClient();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const char* seen : {"screen: WAIT", "screen: UPDATE", "--yes: confirm", "] 100%", "scene: GameScene"})
        EXPECT_NE(run.out.find(seen), std::string::npos) << seen << "\n" << run.out << run.err;

    for (const char* path : {"Lua/Main.lua", "Lua/UI/Shop.lua", "ab/title.ab", "ab/music.ab"})
        EXPECT_TRUE(Holds(world.DataRes() / path, kV2.at(path))) << path;
    EXPECT_FALSE(fs::exists(world.DataRes() / "ab/same.ab"));  // unchanged: the packaged copy serves
    const auto list = ReadRecord<ResListTemplate>(testsupport::ReadFile(world.DataRes() / "res_list_all.txt"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->version, "1.1.0");
    const auto requests = world.FileRequests();
    EXPECT_EQ(requests, (std::map<std::string, int>{{"Lua/Main.lua", 1},
                                                    {"Lua/UI/Shop.lua", 1},
                                                    {"ab/title.ab", 1},
                                                    {"ab/music.ab", 1},
                                                    {"res_list_all.txt", 2}}));

    const std::size_t before = world.RequestCount();
    const auto again = world.RunClient();
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.out.find("screen: UPDATE"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("scene: GameScene"), std::string::npos);
    EXPECT_TRUE(world.FileRequests(before).empty());
}

TEST_F(ClientUpdateTest, PackageEntriesOpenThePageOrAreDeclined) {
    const struct {
        const char* name;
        int type;
        int status;
        const char* seen;
    } cases[] = {
        {"forced", 2, 3, "open page: https://store.example/torvane"},
        {"optional", 3, 0, "--yes: cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientWorld world;
        world.Install(kV1, kV2, c.type, "https://store.example/torvane");
        const auto run = world.RunClient();
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.out.find(c.seen), std::string::npos) << run.out;
        EXPECT_TRUE(world.FileRequests().empty());
        EXPECT_FALSE(fs::exists(world.DataRes() / "res_list_all.txt"));
    }
}

TEST_F(ClientUpdateTest, AClientKilledMidUpdateGoesOnFromWhatItHadOnTheNextStart) {
    // A slow server: each big file takes seconds, so the kill lands while files are arriving.
    ClientWorld world("limit_rate 200k;");
    ClientWorld::Files v2 = kV2;
    for (int i = 0; i < 6; ++i) v2["ab/big" + std::to_string(i) + ".ab"] = Bytes(300000 + i * 1000, 10 + i);
    world.Install(kV1, v2);

    // Everything the child needs is made before the fork: between fork and exec it only calls
    // what is safe in a child of a process with threads (no allocation, no locks).
    const std::vector<std::string> args = world.ClientArgs();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string firstRun = (world.dir_.Path() / "first-run.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = open(firstRun.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The kill lands once two files are done and another one is well under way.
    const auto underWay = [&world] {
        for (const auto& [path, size] : world.Partials())
            if (size >= 100000) return true;
        return false;
    };
    std::vector<ResItemTemplate> finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((finished.size() < 2 || !underWay()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = world.StoredFinished();
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GE(finished.size(), 2u) << testsupport::ReadFile(world.dir_.Path() / "first-run.txt");
    ASSERT_LT(finished.size(), 10u) << "the update ended before the kill";
    finished = world.StoredFinished();  // what the killed client left on record
    const std::map<std::string, std::int64_t> partials = world.Partials();
    ASSERT_FALSE(partials.empty());

    // Nothing of the new version is in Res before its install: the old one is whole.
    for (const auto& [path, bytes] : v2) {
        if (kV1.count(path) && kV1.at(path) == bytes) continue;
        EXPECT_FALSE(fs::exists(world.DataRes() / path)) << path << " is in Res before the install";
    }
    EXPECT_FALSE(fs::exists(world.DataRes() / "res_list_all.txt"));  // the old list still rules

    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // nginx logs the cut transfers
    const std::size_t before = world.RequestCount();
    const auto second = world.RunClient();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    for (const auto& [path, bytes] : v2) {
        if (kV1.count(path) && kV1.at(path) == bytes) continue;
        EXPECT_TRUE(Holds(world.DataRes() / path, bytes)) << path;
    }
    EXPECT_EQ(ReadRecord<ResListTemplate>(testsupport::ReadFile(world.DataRes() / "res_list_all.txt"))->version,
              "1.1.0");
    const auto again = world.FileRequests(before);
    for (const ResItemTemplate& item : finished) EXPECT_EQ(again.count(item.path), 0u) << item.path << " fetched again";
    EXPECT_GE(again.size(), 2u);  // the rest, and the list
    // A file cut off mid-way is asked for from its last byte on disk: only the rest is sent.
    for (const auto& [path, have] : partials) {
        SCOPED_TRACE(path);
        const auto length = static_cast<long long>(v2.at(path).size());
        EXPECT_EQ(world.BytesSent(path, before), (std::vector<long long>{length - have}));
    }
    EXPECT_FALSE(fs::exists(world.dir_.Path() / "data/ResStaging"));  // emptied by the install
    // The offer shows what the interrupted download already had.
    EXPECT_NE(second.out.find("已经下载："), std::string::npos) << second.out;
}

}  // namespace
