/*
 * Runs fetches on the shared thread pool and lets their owner poll for the outcome. Get and
 * PostMultipart make a State held by both the request object and the queued job, so it lives until
 * the later of the two lets go. The job passes through Run, which stores the result and then
 * publishes it with `done`; the result accessors test that flag first. Fetch sends an address
 * either to the disk or to HTTP, and GetSync uses it directly on the calling thread, without a
 * State and so without abort or progress.
 */
#include "engine/web/web_request.h"
#include "engine/io/read_file.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "engine/core/thread_pool.h"
#include "engine/log/log.h"
#include "engine/web/http_client.h"

namespace engine {

// Shared by the request and its worker. The worker writes `result` and then publishes it with
// `done`; nothing writes it afterwards, so readers that saw `done` need no lock.
struct WebRequest::State {
    std::string url;
    std::atomic<bool> done{false};
    std::atomic<bool> abort{false};
    std::atomic<float> progress{0.0f};
    WebRequestResult result;
};

namespace {

// The accessors return references, so "nothing yet" needs a string that outlives the call.
const std::string kEmpty;
constexpr const char* kFileScheme = "file://";

// Requests the game makes must end even when a peer stops answering mid-way.
HttpOptions BaseOptions() {
    HttpOptions options;
    options.connectTimeoutMs = 15000;
    options.lowSpeedBytesPerSec = 1;
    options.lowSpeedSeconds = 30;
    return options;
}

// The options point into `state`, so it must outlive the transfer; the queued job's own shared_ptr
// sees to that.
HttpOptions RequestOptions(WebRequest::State& state) {
    HttpOptions options = BaseOptions();
    options.abort = &state.abort;
    options.onProgress = [&state](std::int64_t received, std::int64_t total) {
        // An unknown size arrives as -1 and leaves the progress where it was.
        if (total <= 0) return;
        const double share = static_cast<double>(received) / static_cast<double>(total);
        state.progress.store(static_cast<float>(std::min(share, 1.0)));
    };
    return options;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be hex, otherwise the '%' is kept as it stands: "a%20b" gives
        // "a b", while "100%" and "%zz" stay unchanged.
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A file when the URL names no scheme, or names file://; the path it names, if so.
bool LocalPath(const std::string& url, std::string& path) {
    if (url.rfind(kFileScheme, 0) == 0) {
        std::string rest = url.substr(std::char_traits<char>::length(kFileScheme));
        // file://localhost/x is the same file as file:///x
        if (rest.rfind("localhost/", 0) == 0) rest.erase(0, std::char_traits<char>::length("localhost"));
        path = PercentDecode(rest);
        return true;
    }
    if (url.find("://") != std::string::npos) return false;
    path = url;
    return true;
}

WebRequestResult ReadLocalFile(const std::string& path) {
    WebRequestResult r;
    // With an error code the file system checks report trouble as false instead of throwing on the
    // worker.
    std::error_code ec;
    if (path.empty()) {
        r.error = "no file named: the path is empty";
    } else if (!std::filesystem::exists(path, ec)) {
        r.error = "file not found: " + path;
    } else if (!std::filesystem::is_regular_file(path, ec)) {
        r.error = "not a regular file: " + path;
    } else {
        if (!ReadWholeFile(path, r.body)) r.error = "file could not be read: " + path;
    }
    if (!r.error.empty()) {
        // Drops whatever a failed read may have left, so an error never comes with a partial body.
        r.body.clear();
        Log::Error("web request: " + r.error);
    }
    return r;
}

WebRequestResult FromHttp(HttpResult&& h) { return WebRequestResult{std::move(h.error), h.status, std::move(h.body)}; }

WebRequestResult Fetch(const std::string& url, const HttpOptions& options) {
    std::string path;
    if (LocalPath(url, path)) return ReadLocalFile(path);
    return FromHttp(HttpClient::Get(url, options));
}

void Run(const std::shared_ptr<WebRequest::State>& state, const std::function<WebRequestResult()>& work) {
    // A request aborted while still queued finishes here without starting its transfer.
    if (state->abort.load()) state->result.error = "aborted";
    else state->result = work();
    state->progress.store(1.0f);
    // Must come last: the release store pairs with the acquire load in IsDone, so a reader that
    // sees true also sees the whole result.
    state->done.store(true, std::memory_order_release);
}

}  // namespace

WebRequest::WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebRequest::~WebRequest() { state_->abort.store(true); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    ThreadPool::Shared().Enqueue(
        [state] { Run(state, [&state] { return Fetch(state->url, RequestOptions(*state)); }); });
    // The job captured its own copy of `state` above, so moving this one away takes nothing from
    // it.
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(state)));
}

std::shared_ptr<WebRequest> WebRequest::PostMultipart(std::string url, std::vector<MultipartField> fields) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    ThreadPool::Shared().Enqueue([state, fields = std::move(fields)] {
        Run(state, [&] { return FromHttp(HttpClient::PostMultipart(state->url, fields, RequestOptions(*state))); });
    });
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(state)));
}

WebRequestResult WebRequest::GetSync(std::string url) { return Fetch(url, BaseOptions()); }

const std::string& WebRequest::Url() const { return state_->url; }

bool WebRequest::IsDone() const { return state_->done.load(std::memory_order_acquire); }

const std::string& WebRequest::Error() const { return IsDone() ? state_->result.error : kEmpty; }

const std::string& WebRequest::Text() const { return IsDone() ? state_->result.body : kEmpty; }

// A view of the stored body, not a copy: it is good only while the request lives, and empty until
// the request is done.
std::span<const std::uint8_t> WebRequest::Bytes() const {
    const std::string& body = Text();
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

long WebRequest::Status() const { return IsDone() ? state_->result.status : 0; }

float WebRequest::Progress() const { return state_->progress.load(); }

void WebRequest::Abort() { state_->abort.store(true); }

}  // namespace engine
