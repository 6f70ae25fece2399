// A download cut off half way goes on from the bytes on disk (Range with If-Range); a server
// without ranges, a changed file or wrong partial bytes start it from zero. Real nginx (ranges
// on, ETag) and the in-process server (a handler that ignores ranges).
#include "launch/down_unit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/crypto/md5.h"
#include "engine/io/read_file.h"
#include "launch_fixture.h"
#include "support/http_test_server.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using launchtest::Pattern;

namespace {

ResItemTemplate Item(const std::string& path, const std::string& bytes) {
    return {path, fs::path(path).filename().string(), engine::Md5Hex(bytes), static_cast<std::int64_t>(bytes.size()),
            ""};
}

std::string Read(const fs::path& file) {
    std::string bytes;
    return engine::ReadWholeFile(file.string(), bytes) ? bytes : "<missing>";
}

// Downloads until `stopAfter` bytes arrived in this attempt, then stops as a killed process
// would: the partial file and its validator stay.
void Interrupt(const std::string& saveRoot, const std::string& url, const ResItemTemplate& item,
               std::int64_t stopAfter) {
    std::atomic<bool> stop{false};
    std::int64_t got = 0;
    DownUnit unit(saveRoot, url);
    unit.abort = &stop;
    unit.Progress = [&](std::int64_t n) {
        got += n;
        if (got >= stopAfter) stop = true;
    };
    EXPECT_FALSE(unit.DowonLoad(item));
}

bool Download(const std::string& saveRoot, const std::string& url, const ResItemTemplate& item) {
    DownUnit unit(saveRoot, url);
    return unit.DowonLoad(item);
}

// Body bytes nginx sent for `path`, request by request, from its access log.
std::vector<std::int64_t> Served(const testsupport::NginxServer& nginx, const std::string& path) {
    std::vector<std::int64_t> bytes;
    for (const auto& t : nginx.Transfers())
        if (t.path == path) bytes.push_back(t.bytes);
    return bytes;
}

class ResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    }
    std::string SaveRoot() const { return (dir_.Path() / "data/Res/").string(); }
    fs::path Partial(const std::string& path) const { return dir_.Path() / "data/Res" / (path + ".temp"); }
    testsupport::TempDir dir_;
};

TEST_F(ResumeTest, ACutOffDownloadGoesOnFromTheBytesOnDisk) {
    const std::string bytes = Pattern(4 * 1024 * 1024, 1);
    dir_.Write("www/1.0.1/ab/big.ab", bytes);
    testsupport::NginxServer nginx(dir_.Path() / "www");
    const std::string url = nginx.BaseUrl() + "1.0.1/";
    const ResItemTemplate item = Item("ab/big.ab", bytes);

    Interrupt(SaveRoot(), url, item, 2 * 1024 * 1024);
    const auto partial = static_cast<std::int64_t>(fs::file_size(Partial(item.path)));
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, item.length);
    EXPECT_FALSE(fs::exists(SaveRoot() + item.path));  // never under the loader's name

    ASSERT_TRUE(Download(SaveRoot(), url, item));
    EXPECT_EQ(Read(SaveRoot() + item.path), bytes);
    EXPECT_FALSE(fs::exists(Partial(item.path)));
    EXPECT_FALSE(fs::exists(Partial(item.path).string() + ".info"));
    const auto served = Served(nginx, "/1.0.1/ab/big.ab");
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[1], item.length - partial);  // only the rest was sent again
}

// The server goes away in the middle of the body (not a stop the client asked for): what
// arrived stays, and the next attempt, at a server of the same files, asks for the rest only.
TEST_F(ResumeTest, AConnectionCutMidFileGoesOnFromWhatArrived) {
    const std::string bytes = Pattern(4 * 1024 * 1024, 6);
    dir_.Write("www/1.0.1/ab/cut.ab", bytes);
    const ResItemTemplate item = Item("ab/cut.ab", bytes);
    auto nginx = std::make_unique<testsupport::NginxServer>(dir_.Path() / "www", "limit_rate 1m;");
    std::atomic<std::int64_t> got{0};
    bool ok = true;
    std::string why;
    std::thread worker([&, url = nginx->BaseUrl() + "1.0.1/"] {
        DownUnit unit(SaveRoot(), url);
        unit.Progress = [&](std::int64_t n) { got += n; };
        ok = unit.DowonLoad(item);
        why = unit.LastError();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got < 1024 * 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    nginx.reset();  // cut
    worker.join();
    ASSERT_FALSE(ok);
    EXPECT_FALSE(why.empty());
    const auto partial = static_cast<std::int64_t>(fs::file_size(Partial(item.path)));
    ASSERT_GE(partial, 1024 * 1024);
    ASSERT_LT(partial, item.length);

    testsupport::NginxServer again(dir_.Path() / "www");
    ASSERT_TRUE(Download(SaveRoot(), again.BaseUrl() + "1.0.1/", item));
    EXPECT_TRUE(Read(SaveRoot() + item.path) == bytes);
    EXPECT_EQ(Served(again, "/1.0.1/ab/cut.ab"), (std::vector<std::int64_t>{item.length - partial}));
}

// The partial bytes are kept only while the server has the same file: anything else starts
// from zero and still ends with the listed bytes.
TEST_F(ResumeTest, AChangedFileOrWrongPartialBytesStartFromZero) {
    const std::string v1 = Pattern(2 * 1024 * 1024, 2);
    const std::string v2 = Pattern(2 * 1024 * 1024, 3);
    const struct {
        const char* name;
        std::function<void(testsupport::TempDir&, const fs::path& partial)> between;
        std::string expected;
        bool succeeds;
    } cases[] = {
        {"file changed on the server",
         [&](testsupport::TempDir& d, const fs::path&) {
             d.Write("www/1.0.1/ab/f.ab", v2);
             // A new modification time as well, whatever the clock's resolution.
             fs::last_write_time(d.Path() / "www/1.0.1/ab/f.ab",
                                 fs::file_time_type::clock::now() + std::chrono::hours(1));
         },
         v2, true},
        {"partial bytes damaged on disk",
         [](testsupport::TempDir&, const fs::path& partial) {
             std::fstream f(partial, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(100);
             f.put('\x55');
         },
         v1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        dir.Write("www/1.0.1/ab/f.ab", v1);
        testsupport::NginxServer nginx(dir.Path() / "www");
        const std::string url = nginx.BaseUrl() + "1.0.1/";
        const std::string saveRoot = (dir.Path() / "data/Res/").string();
        const fs::path partial = dir.Path() / "data/Res/ab/f.ab.temp";
        Interrupt(saveRoot, url, Item("ab/f.ab", v1), 512 * 1024);
        ASSERT_TRUE(fs::exists(partial));
        c.between(dir, partial);
        const ResItemTemplate item = Item("ab/f.ab", c.expected);
        EXPECT_EQ(Download(saveRoot, url, item), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(Read(saveRoot + "ab/f.ab"), c.expected);
            EXPECT_EQ(Served(nginx, "/1.0.1/ab/f.ab").back(), item.length);  // the whole file again
        } else {
            // The MD5 of the joined bytes is wrong: they are thrown away, the next try is whole.
            EXPECT_FALSE(fs::exists(partial));
            EXPECT_FALSE(fs::exists(saveRoot + "ab/f.ab"));
            ASSERT_TRUE(Download(saveRoot, url, item));
            EXPECT_EQ(Read(saveRoot + "ab/f.ab"), c.expected);
            EXPECT_EQ(Served(nginx, "/1.0.1/ab/f.ab").back(), item.length);
        }
    }
}

TEST_F(ResumeTest, AServerWithoutRangesRestartsTheFile) {
    const std::string bytes = Pattern(3 * 1024 * 1024, 4);
    dir_.Write("www/1.0.1/ab/r.ab", bytes);
    testsupport::NginxServer nginx(dir_.Path() / "www", "max_ranges 0;");
    const std::string url = nginx.BaseUrl() + "1.0.1/";
    const ResItemTemplate item = Item("ab/r.ab", bytes);
    Interrupt(SaveRoot(), url, item, 1024 * 1024);
    ASSERT_TRUE(fs::exists(Partial(item.path)));
    ASSERT_TRUE(Download(SaveRoot(), url, item));
    EXPECT_EQ(Read(SaveRoot() + item.path), bytes);
    EXPECT_EQ(Served(nginx, "/1.0.1/ab/r.ab").back(), item.length);
}

// A server that answers a range with 200 and only the rest of the body: the joined file fails
// its MD5, the partial bytes go, and the next attempt fetches the file whole.
TEST(Resume, APartialAnswerPassedOffAsWholeIsCaughtByTheMd5) {
    testsupport::TempDir dir;
    testsupport::HttpTestServer server;
    const std::string bytes = Pattern(3 * 1024 * 1024, 5);
    server.Handle("/1.0.1/ab/r.ab", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = 200;
        res.set_header("ETag", "\"same-file\"");
        // Only the asked-for part, under a 200 (this server library does so on its own).
        const std::size_t from = req.ranges.empty() ? 0 : static_cast<std::size_t>(req.ranges[0].first);
        res.set_content(bytes.substr(from), "application/octet-stream");
    });
    const std::string url = server.Url("/1.0.1/");
    const std::string saveRoot = (dir.Path() / "data/Res/").string();
    const ResItemTemplate item = Item("ab/r.ab", bytes);
    Interrupt(saveRoot, url, item, 1024 * 1024);
    ASSERT_TRUE(fs::exists(saveRoot + "ab/r.ab.temp"));
    EXPECT_FALSE(Download(saveRoot, url, item));
    EXPECT_FALSE(fs::exists(saveRoot + "ab/r.ab.temp"));
    EXPECT_FALSE(fs::exists(saveRoot + "ab/r.ab"));
    const auto requests = server.RequestsTo("/1.0.1/ab/r.ab");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("If-Range"), "\"same-file\"");
    ASSERT_TRUE(Download(saveRoot, url, item));
    EXPECT_EQ(Read(saveRoot + "ab/r.ab"), bytes);
    EXPECT_EQ(server.RequestsTo("/1.0.1/ab/r.ab").back().Header("Range"), "bytes=0-");
}

}  // namespace
