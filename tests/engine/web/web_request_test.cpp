/*
 * Exercises requests that run in the background while the caller polls them, against a local HTTP
 * server and files in a temporary directory. Starting a request returns at once, a worker of the
 * shared thread pool does the transfer, and the test waits for IsDone before it reads the text,
 * status and error. Faults and a gated handler hold a transfer at a known point, so that early
 * reads, aborts and dropped references can be checked without racing it. The last test covers the
 * encoding of paths for use in URLs.
 */
#include "engine/web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/thread_pool.h"
#include "engine/web/url_path.h"
#include "log_capture.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

using engine::MultipartField;
using engine::WebRequest;
using testsupport::HttpFault;
using testsupport::HttpTestServer;

namespace {

// Polls the way a frame loop would. The deadline only keeps a broken build from hanging.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns false once the deadline passes. Callers assert on it, because the results are not
// complete until the request is done.
bool WaitDone(const WebRequest& request) {
    return WaitUntil([&] { return request.IsDone(); });
}

// Takes the length from the span, so NUL bytes inside the data are kept.
std::string AsString(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(WebRequest, ResultsAreEmptyUntilDoneThenComplete) {
    HttpTestServer server;
    std::promise<void> open;
    // The server's handler must be copyable and a plain future is not, so the gate is shared.
    std::shared_future<void> gate = open.get_future().share();
    server.Handle("/gate", [gate](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("opened", "text/plain");
    });

    auto request = WebRequest::Get(server.Url("/gate"));
    // The handler is still waiting at the gate, so the request cannot finish during these checks.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->Text(), "");
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Status(), 0);
    EXPECT_TRUE(request->Bytes().empty());
    open.set_value();

    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Text(), "opened");
    EXPECT_EQ(AsString(request->Bytes()), "opened");
    EXPECT_EQ(request->Progress(), 1.0f);
    EXPECT_EQ(request->Url(), server.Url("/gate"));
}

TEST(WebRequest, NonSuccessStatusIsAnError) {
    HttpTestServer server;
    auto request = WebRequest::Get(server.Url("/absent"));

    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Error(), "HTTP 404");
    EXPECT_EQ(request->Status(), 404);
}

TEST(WebRequest, AbortStopsAStalledTransfer) {
    HttpTestServer server;
    server.SetBody("/slow", std::string(10000, 'a'));
    server.SetFault("/slow", HttpFault::StallAfter(1000));
    auto request = WebRequest::Get(server.Url("/slow"));
    // Waits for the first bytes so that the abort lands in the middle of the body. The server
    // stalls at 1000 of 10000 bytes, so the request cannot complete by itself.
    ASSERT_TRUE(WaitUntil([&] { return request->Progress() > 0.0f; }));
    EXPECT_LT(request->Progress(), 1.0f);
    EXPECT_FALSE(request->IsDone());

    request->Abort();

    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Error(), "aborted");
}

TEST(WebRequest, DroppingTheLastReferenceAbortsWithoutWaiting) {
    HttpTestServer server;
    server.SetBody("/slow", std::string(10000, 'a'));
    server.SetFault("/slow", HttpFault::StallAfter(1000));
    LogCapture log;
    auto request = WebRequest::Get(server.Url("/slow"));
    ASSERT_TRUE(WaitUntil([&] { return request->Progress() > 0.0f; }));

    request.reset();  // the worker still holds the state it writes to
    // The log is read only once the worker has finished. Checked earlier, it could look empty
    // merely because the transfer had not ended yet.
    engine::ThreadPool::Shared().WaitIdle();

    // Left running, the transfer would have ended in the stall watchdog's failure instead.
    EXPECT_FALSE(log.Has(engine::LogType::Warning, "/slow"));
}

TEST(WebRequest, GetAndGetSyncReadFilesAndUrls) {
    testsupport::TempDir dir;
    const std::string plain = dir.Write("notes.txt", "from disk\n").string();
    // The explicit length 3 keeps the NUL; built from the bare literal, the string would end after
    // "a".
    const std::string spaced = dir.Write("with space.bin", std::string("a\0b", 3)).string();
    HttpTestServer server;
    server.SetBody("/remote", "from the web");

    struct Case {
        std::string url;
        std::string body;
        std::string errorPart;  // "" = fine
    };
    // A plain path is taken as it stands, while a file URL is percent-decoded, so %20 finds the
    // file with a space in its name. A directory is refused with an error of its own.
    const std::vector<Case> cases = {
        {plain, "from disk\n", ""},
        {"file://" + plain, "from disk\n", ""},
        {"file://" + dir.Str() + "/with%20space.bin", std::string("a\0b", 3), ""},
        {server.Url("/remote"), "from the web", ""},
        {dir.Str() + "/missing.txt", "", "file not found: " + dir.Str() + "/missing.txt"},
        {"file://" + dir.Str() + "/missing.txt", "", "file not found"},
        {dir.Str(), "", "not a regular file"},
        {server.Url("/absent"), "", "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new capture for each case, so a message from an earlier case cannot satisfy this one's
        // check.
        LogCapture log;
        const engine::WebRequestResult sync = WebRequest::GetSync(c.url);
        auto async = WebRequest::Get(c.url);
        ASSERT_TRUE(WaitDone(*async));

        if (c.errorPart.empty()) {
            EXPECT_TRUE(sync.Ok()) << sync.error;
            EXPECT_EQ(sync.body, c.body);
            EXPECT_EQ(async->Error(), "");
            EXPECT_EQ(async->Text(), c.body);
        } else {
            EXPECT_FALSE(sync.Ok());
            EXPECT_NE(sync.error.find(c.errorPart), std::string::npos) << sync.error;
            EXPECT_NE(async->Error().find(c.errorPart), std::string::npos) << async->Error();
            // Failures are not all logged under one type: an HTTP error comes as a warning. Either
            // type is accepted here.
            EXPECT_TRUE(log.Has(engine::LogType::Error, c.errorPart) || log.Has(engine::LogType::Warning, c.errorPart));
        }
    }
}

TEST(WebRequest, MultipartPostArrivesIntact) {
    HttpTestServer server;
    server.Handle("/upload",
                  [](const httplib::Request&, httplib::Response& res) { res.set_content("stored", "text/plain"); });
    // Bytes that trip naive multipart code: NULs, CR LF, and something that looks like a boundary.
    const char tricky[] = "line 1\r\n--\0--boundary\r\n\xff\xfe";
    // sizeof minus 1 drops only the literal's closing NUL. A length taken with strlen would stop
    // at the inner NUL, after 10 characters.
    const std::string logBytes = std::string(tricky, sizeof tricky - 1) + std::string(5000, 'z');
    // A field without a file name is an ordinary form value, and the server sees its filename as
    // empty.
    std::vector<MultipartField> fields = {
        {"user", "42", std::nullopt, std::nullopt},
        {"log", logBytes, "client.log", "text/plain"},
    };

    auto request = WebRequest::PostMultipart(server.Url("/upload"), fields);

    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Text(), "stored");
    const auto received = server.RequestsTo("/upload");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the boundary parameter follows it.
    EXPECT_EQ(received[0].Header("Content-Type").rfind("multipart/form-data", 0), 0u);
    // Asserted first, because find would otherwise return the end iterator and the next lines
    // would dereference it.
    ASSERT_EQ(received[0].files.count("user"), 1u);
    EXPECT_EQ(received[0].files.find("user")->second.content, "42");
    EXPECT_EQ(received[0].files.find("user")->second.filename, "");
    ASSERT_EQ(received[0].files.count("log"), 1u);
    const httplib::MultipartFormData& log = received[0].files.find("log")->second;
    EXPECT_TRUE(log.content == logBytes) << "the file part changed on the way (" << log.content.size() << " bytes)";
    EXPECT_EQ(log.filename, "client.log");
    EXPECT_EQ(log.content_type, "text/plain");
}

TEST(WebRequest, ManyRequestsInFlightAtOnce) {
    HttpTestServer server;
    constexpr int kCount = 64;
    // Length and letter both depend on i: 27 gives 1450 bytes of 'b', while 1 gives 150 of the
    // same letter. A mixed-up answer therefore differs at least in length.
    for (int i = 0; i < kCount; ++i)
        server.SetBody("/r/" + std::to_string(i), std::string(100 + i * 50, char('a' + i % 26)));

    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < kCount; ++i) requests.push_back(WebRequest::Get(server.Url("/r/" + std::to_string(i))));
    // All requests are started before any is waited for, so they overlap. Each poll rechecks the
    // list and stops at the first one not done.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : requests)
            if (!r->IsDone()) return false;
        return true;
    }));

    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i]->Error(), "") << i;
        EXPECT_EQ(requests[i]->Text(), std::string(100 + i * 50, char('a' + i % 26))) << i;
    }
}

}  // namespace

namespace {

// The input is a raw path, never one already encoded, so a percent sign is escaped too and "p%41"
// becomes "p%2541". Other characters are escaped byte by byte: "ü" is two bytes in UTF-8 and gives
// "%C3%BC".
TEST(EncodeUrlPath, EncodesEverySegmentButKeepsTheSlashes) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"ab/ui.ab", "ab/ui.ab"},
        {"Lua/UI/Main_2-x~.lua", "Lua/UI/Main_2-x~.lua"},
        {"ab/a b.ab", "ab/a%20b.ab"},
        {"x#1", "x%231"},
        {"p%41", "p%2541"},
        {"q?.ab", "q%3F.ab"},
        {"a+b;c=d&e", "a%2Bb%3Bc%3Dd%26e"},
        {"ü", "%C3%BC"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::EncodeUrlPath(c.path), c.encoded) << c.path;
}

}  // namespace
