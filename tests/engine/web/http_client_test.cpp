/*
 * Runs the blocking HTTP client against a local test server that can be told to answer, delay,
 * stall, cut off or drop. A table of cases sends each request through both Get and GetStreamed and
 * expects the same ok, status and error from the two. The other tests cover what the table cannot:
 * chunked progress, request headers, a handler that stops the transfer, logging, and calls from
 * many threads. The server must have its bodies and faults set before the request goes out, and it
 * must outlive the calls made to it.
 */
#include "engine/web/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "support/http_test_server.h"

using engine::HttpClient;
using engine::HttpOptions;
using engine::HttpResult;
using testsupport::HttpFault;
using testsupport::HttpTestServer;

namespace {

// Bytes that are not all one value, so a lost or repeated chunk shows up.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    // i * 131 alone would repeat every 256 bytes. Adding i / 7 shifts the sequence, so byte 7 is
    // (917 + 1) & 0xff = 150, and a lost run of 256 bytes changes what follows it.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return s;
}

// Short limits, so failing cases fail fast and nothing can hang the test.
HttpOptions QuickOptions() {
    HttpOptions o;
    o.connectTimeoutMs = 5000;
    o.totalTimeoutMs = 20000;
    o.lowSpeedBytesPerSec = 1;
    o.lowSpeedSeconds = 5;
    return o;
}

// The inner block ends the server before the URL is returned, so the URL names a port that was
// just in use and now has no listener.
std::string ClosedPortUrl() {
    std::string url;
    {
        HttpTestServer gone;
        url = gone.Url("/x");
    }
    return url;
}

// One row of the outcome table: setup prepares the server, tweak adjusts the quick options, and
// the remaining fields say what both ways of fetching must report.
struct GetCase {
    const char* name;
    std::function<void(HttpTestServer&)> setup;
    std::function<void(HttpOptions&)> tweak;
    std::function<std::string(HttpTestServer&)> url;  // null: /x on the server
    bool ok;
    // 0 when no response arrived at all. It can be 200 while ok is false, because the status comes
    // before a body that then breaks off.
    long status;
    std::string body;       // checked when ok
    std::string errorPart;  // the error text holds this ("" = no error)
};

// gtest finds this by argument-dependent lookup and shows a failed case by its name instead of its
// raw bytes.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

const std::string kBody = Pattern(1000);

std::vector<GetCase> GetCases() {
    const auto none = [](HttpOptions&) {};
    return {
        {"Ok", [](HttpTestServer& s) { s.SetBody("/x", kBody); }, none, nullptr, true, 200, kBody, ""},
        {"NotFound", [](HttpTestServer&) {}, none, nullptr, false, 404, "", "HTTP 404"},
        {"InjectedStatus", [](HttpTestServer& s) { s.SetFault("/x", HttpFault::Status(503)); }, none, nullptr, false,
         503, "", "HTTP 503"},
        {"ConnectionRefused", [](HttpTestServer&) {}, none, [](HttpTestServer&) { return ClosedPortUrl(); }, false, 0,
         "", "connect"},
        {"AnswerLaterThanTotalTimeout",
         [](HttpTestServer& s) {
             s.SetBody("/x", kBody);
             // The 300 ms total limit set below runs out long before the 5 s low-speed window, so
             // the error is the timeout's.
             s.SetFault("/x", HttpFault::Delay(std::chrono::seconds(30)));
         },
         [](HttpOptions& o) { o.totalTimeoutMs = 300; }, nullptr, false, 0, "", "timed out"},
        {"BodyStallsMidway",
         [](HttpTestServer& s) {
             s.SetBody("/x", kBody);
             s.SetFault("/x", HttpFault::StallAfter(100));
         },
         [](HttpOptions& o) {
             // After 100 bytes nothing more comes, so the rate falls below 1000 bytes per second.
             // One second of that ends the transfer well before the 20 s total limit, which makes
             // the error "too slow" and not "timed out".
             o.lowSpeedBytesPerSec = 1000;
             o.lowSpeedSeconds = 1;
         },
         nullptr, false, 200, "", "too slow"},
        {"BodyTruncated",
         [](HttpTestServer& s) {
             s.SetBody("/x", kBody);
             s.SetFault("/x", HttpFault::TruncateAfter(100));
         },
         none, nullptr, false, 200, "", "transfer closed"},
        {"ConnectionDropped",
         [](HttpTestServer& s) {
             s.SetBody("/x", kBody);
             s.SetFault("/x", HttpFault::Drop());
         },
         none, nullptr, false, 0, "", "Empty reply"},
        {"RedirectFollowed",
         [](HttpTestServer& s) {
             s.Handle("/x", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
             s.SetBody("/final", kBody);
         },
         none, nullptr, true, 200, kBody, ""},
        {"RedirectNotFollowed",
         [](HttpTestServer& s) {
             // With redirects off, the 302 is itself the outcome and counts as an error. /final
             // has a body, so following the redirect by mistake would show up as a 200.
             s.Handle("/x", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
             s.SetBody("/final", kBody);
         },
         [](HttpOptions& o) { o.followRedirects = false; }, nullptr, false, 302, "", "HTTP 302"},
        {"OnlyHttpIsSpoken", [](HttpTestServer&) {}, none,
         [](HttpTestServer& s) { return "ftp://127.0.0.1:" + std::to_string(s.Port()) + "/x"; }, false, 0, "", "ftp"},
    };
}

class HttpClientGet : public testing::TestWithParam<GetCase> {};

// Each case runs both ways: whole body, and streamed in chunks.
TEST_P(HttpClientGet, OutcomeMatchesTheServer) {
    const GetCase& c = GetParam();
    HttpTestServer server;
    c.setup(server);
    HttpOptions options = QuickOptions();
    // The tweak comes after the quick defaults, so a case overrides only the limits it names.
    c.tweak(options);
    const std::string url = c.url ? c.url(server) : server.Url("/x");

    // The two calls are separate requests to the same path, so a case's fault has to hold for both
    // of them.
    const HttpResult whole = HttpClient::Get(url, options);
    std::string streamed;
    const HttpResult chunked = HttpClient::GetStreamed(url, options, [&](const char* data, std::size_t len) {
        streamed.append(data, len);
        return true;
    });

    for (const HttpResult* r : {&whole, &chunked}) {
        SCOPED_TRACE(r == &whole ? "Get" : "GetStreamed");
        EXPECT_EQ(r->ok, c.ok);
        EXPECT_EQ(r->status, c.status);
        if (c.errorPart.empty()) {
            EXPECT_EQ(r->error, "");
        } else {
            EXPECT_NE(r->error.find(c.errorPart), std::string::npos) << r->error;
        }
    }
    // Streamed bytes go to the handler alone, so the chunked result's own body stays empty. A
    // failed 200 is not checked here, since its handler may already have received part of the
    // body, such as the first 100 bytes.
    if (c.ok) {
        EXPECT_EQ(whole.body, c.body);
        EXPECT_EQ(streamed, c.body);
        EXPECT_EQ(chunked.body, "");
    }
    // An error page never reaches the stream that would have saved the real body.
    if (c.status >= 300) {
        EXPECT_EQ(streamed, "");
    }
}

// The case name becomes the end of the test's name, so it must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HttpClientGet, testing::ValuesIn(GetCases()),
                         [](const testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

TEST(HttpClient, StreamsALargeBodyInChunksWithProgress) {
    HttpTestServer server;
    const std::string body = Pattern(1 << 20);
    server.SetBody("/big", body);

    HttpOptions options = QuickOptions();
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    options.onProgress = [&](std::int64_t received, std::int64_t total) { progress.emplace_back(received, total); };
    std::string got;
    int chunks = 0;
    const HttpResult r = HttpClient::GetStreamed(server.Url("/big"), options, [&](const char* data, std::size_t len) {
        got.append(data, len);
        ++chunks;
        return true;
    });

    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(chunks, 1);
    // A plain comparison keeps a mebibyte of bytes out of the failure message.
    EXPECT_TRUE(got == body);
    ASSERT_FALSE(progress.empty());
    // Each report must exceed the one before, so a repeated count fails as well as a falling one.
    // The last must be (1048576, 1048576).
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
    const auto total = static_cast<std::int64_t>(body.size());
    EXPECT_EQ(progress.back(), std::make_pair(total, total));
}

TEST(HttpClient, SendsExtraHeadersAndLeavesOutMalformedOnes) {
    HttpTestServer server;
    server.SetBody("/h", "ok");
    LogCapture log;
    HttpOptions options = QuickOptions();
    // The entry without a colon is dropped and logged as an error, while the request still goes
    // out with the other two.
    options.headers = {"X-Torvane-Client: 1.2.3", "Accept: text/plain", "no colon here"};

    const HttpResult r = HttpClient::Get(server.Url("/h"), options);

    ASSERT_TRUE(r.ok) << r.error;
    const auto requests = server.RequestsTo("/h");
    // Stops the test here if the count is wrong, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("X-Torvane-Client"), "1.2.3");
    EXPECT_EQ(requests[0].Header("Accept"), "text/plain");
    EXPECT_TRUE(log.Has(engine::LogType::Error, "no colon here"));
}

TEST(HttpClient, ChunkHandlerAbortsTheTransfer) {
    HttpTestServer server;
    server.SetBody("/big", Pattern(1 << 20));
    LogCapture log;
    int chunks = 0;

    const HttpResult r = HttpClient::GetStreamed(server.Url("/big"), QuickOptions(), [&](const char*, std::size_t) {
        ++chunks;
        return false;
    });

    EXPECT_FALSE(r.ok);
    // The status was received before the handler stopped the body, so it stays 200 although ok is
    // false.
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.error.find("aborted"), std::string::npos) << r.error;
    // Returning false must end the transfer at once: with a mebibyte on offer, the handler is
    // still called only once.
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(log.Has(engine::LogType::Warning, "failed"));  // a chosen stop is no failure
}

TEST(HttpClient, FailureIsLoggedAsAWarning) {
    HttpTestServer server;
    LogCapture log;

    const HttpResult r = HttpClient::Get(server.Url("/missing"), QuickOptions());

    EXPECT_FALSE(r.ok);
    // The warning has to name both the URL and the cause, so that it can be understood on its own.
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "/missing"));
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "HTTP 404"));
}

TEST(HttpClient, ManyThreadsAtOnce) {
    HttpTestServer server;
    constexpr int kThreads = 8;
    constexpr int kEach = 8;
    // Every path has a body of its own length, from 1000 bytes for 0 to 7111 for 63, so an answer
    // that reaches the wrong caller is noticed. All are in place before the first thread starts.
    for (int i = 0; i < kThreads * kEach; ++i) server.SetBody("/n/" + std::to_string(i), Pattern(1000 + i * 97));

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                // Gives each thread its own range of paths: thread 2 at step 3 asks for 19.
                const int i = t * kEach + k;
                const HttpResult r = HttpClient::Get(server.Url("/n/" + std::to_string(i)), QuickOptions());
                if (r.ok && r.body == Pattern(1000 + i * 97)) ++good;
            }
        });
    }
    // The threads use the server and the counter by reference, so they must end before the count
    // is read and the server goes away.
    for (auto& th : threads) th.join();

    EXPECT_EQ(good.load(), kThreads * kEach);
}

}  // namespace
