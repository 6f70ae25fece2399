#include "engine/web/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "engine/log/log.h"

namespace engine {
namespace {

// What a streamed call keeps of an error page: enough to read in a log, not a whole file.
constexpr std::size_t kErrorBodyLimit = 64 * 1024;

bool GlobalInit() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        ready = rc == CURLE_OK;
        if (!ready) Log::Error(std::string("libcurl could not start: ") + curl_easy_strerror(rc));
    });
    return ready;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// One call's state, reached from libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    const HttpOptions* options = nullptr;
    const HttpClient::ChunkHandler* onChunk = nullptr;  // null: the body goes into the result
    HttpResult result;
    bool stoppedByHandler = false;
    bool responseSeen = false;  // onResponse was called
    curl_off_t lastReported = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool AbortRequested() const { return options->abort && options->abort->load(std::memory_order_relaxed); }
};

bool IsSuccess(long status) { return status >= 200 && status < 300; }

// Collects the headers of each answer; a new status line (a redirect, a 100 Continue) starts
// them afresh, so what is left belongs to the final answer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    std::string line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->result.headers.clear();
        return len;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return len;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    t->result.headers[name] = line.substr(start);
    return len;
}

// The onResponse hook, once per transfer; false when it asked to stop.
bool ReportResponse(Transfer& t, long status) {
    if (t.responseSeen || !t.options->onResponse) return true;
    t.responseSeen = true;
    return t.options->onResponse(status, t.result.headers);
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    if (t->AbortRequested()) return 0;  // any short count fails the transfer
    if (!t->onChunk) {
        t->result.body.append(data, len);
        return len;
    }
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccess(status)) {
        // An error page must never reach a stream meant for the real body (a file being saved).
        const size_t room = kErrorBodyLimit - std::min(kErrorBodyLimit, t->result.body.size());
        t->result.body.append(data, std::min(room, len));
        return len;
    }
    if (!ReportResponse(*t, status) || !(*t->onChunk)(data, len)) {
        t->stoppedByHandler = true;
        return 0;
    }
    return len;
}

int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // libcurl calls this while waiting too, which is what lets an abort end a stalled transfer.
    if (t->AbortRequested()) return 1;
    if (t->options->onProgress && downloadNow != t->lastReported) {
        t->lastReported = downloadNow;
        t->options->onProgress(downloadNow, downloadTotal > 0 ? downloadTotal : -1);
    }
    return 0;
}

std::unique_ptr<curl_slist, ListDeleter> BuildHeaders(const std::vector<std::string>& headers) {
    curl_slist* list = nullptr;
    for (const std::string& h : headers) {
        const auto colon = h.find(':');
        if (colon == std::string::npos || colon == 0 || h.find_first_of("\r\n") != std::string::npos) {
            Log::Error("HTTP header left out, not of the form \"Name: value\": \"" + h + "\"");
            continue;
        }
        curl_slist* next = curl_slist_append(list, h.c_str());
        if (!next) break;
        list = next;
    }
    return std::unique_ptr<curl_slist, ListDeleter>(list);
}

void Configure(Transfer& t, const std::string& url, const HttpOptions& options, curl_slist* headers) {
    CURL* c = t.curl;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // signals cannot be shared between worker threads
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    if (options.http10) curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    if (options.lowSpeedBytesPerSec > 0 && options.lowSpeedSeconds > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSec);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    }
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Torvane");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

void Finish(Transfer& t, CURLcode rc) {
    HttpResult& r = t.result;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &r.status);
    if (rc != CURLE_OK) {
        if (t.stoppedByHandler) r.error = "aborted by the chunk handler";
        else if (t.AbortRequested() && (rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_WRITE_ERROR))
            r.error = "aborted";
        else r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(rc);
    } else if (!IsSuccess(r.status)) {
        r.error = "HTTP " + std::to_string(r.status);
    } else if (!ReportResponse(t, r.status)) {
        t.stoppedByHandler = true;
        r.error = "aborted by the chunk handler";
    } else {
        r.ok = true;
    }
}

// A thread keeps its handle between calls, and with it the open connections: a worker that
// fetches many files from one server connects once, not once per file. A call made from inside
// another call's callback on the same thread gets a handle of its own for that call.
class Handle {
public:
    Handle() {
        Cached& cached = Cache();
        if (!cached.busy) {
            if (!cached.curl) cached.curl.reset(curl_easy_init());
            if (cached.curl) {
                cached.busy = true;
                curl_ = cached.curl.get();
                shared_ = true;
                return;
            }
        }
        curl_ = curl_easy_init();
    }
    ~Handle() { Release(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    CURL* get() const { return curl_; }
    explicit operator bool() const { return curl_ != nullptr; }
    // Lets go of everything the call set (its headers, body and buffers), keeping connections.
    void Release() {
        if (!curl_) return;
        if (shared_) {
            curl_easy_reset(curl_);
            Cache().busy = false;
        } else {
            curl_easy_cleanup(curl_);
        }
        curl_ = nullptr;
    }

private:
    struct Cached {
        std::unique_ptr<CURL, EasyDeleter> curl;
        bool busy = false;
    };
    static Cached& Cache() {
        thread_local Cached cached;
        return cached;
    }

    CURL* curl_ = nullptr;
    bool shared_ = false;
};

// Runs one call; `prepare` adds what the method sends (a POST body) and hands back what must
// outlive the transfer.
template <typename Prepare>
HttpResult Perform(const char* method, const std::string& url, const HttpOptions& options,
                   const HttpClient::ChunkHandler* onChunk, Prepare prepare) {
    Transfer t;
    t.options = &options;
    t.onChunk = onChunk;
    if (!GlobalInit()) {
        t.result.error = "libcurl could not start";
        return t.result;
    }
    Handle curl;
    if (!curl) {
        t.result.error = "libcurl could not make a handle";
        Log::Error(std::string("HTTP ") + method + " " + url + " failed: " + t.result.error);
        return t.result;
    }
    t.curl = curl.get();
    auto headers = BuildHeaders(options.headers);
    Configure(t, url, options, headers.get());
    auto mime = prepare(t.curl);

    Finish(t, curl_easy_perform(t.curl));
    curl.Release();  // the handle lets go of the body before the body goes
    mime.reset();
    // An abort is somebody's decision, not a failure worth a warning.
    if (!t.result.ok && !t.stoppedByHandler && !t.AbortRequested())
        Log::Warning(std::string("HTTP ") + method + " " + url + " failed: " + t.result.error);
    return std::move(t.result);
}

std::unique_ptr<curl_mime, MimeDeleter> NoBody(CURL*) { return nullptr; }

}  // namespace

HttpResult HttpClient::Get(const std::string& url, const HttpOptions& options) {
    return Perform("GET", url, options, nullptr, NoBody);
}

HttpResult HttpClient::GetStreamed(const std::string& url, const HttpOptions& options, const ChunkHandler& onChunk) {
    if (!onChunk) {
        Log::Error("HTTP GET " + url + " not started: no chunk handler");
        HttpResult r;
        r.error = "no chunk handler";
        return r;
    }
    return Perform("GET", url, options, &onChunk, NoBody);
}

HttpResult HttpClient::PostMultipart(const std::string& url, const std::vector<MultipartField>& fields,
                                     const HttpOptions& options) {
    return Perform("POST", url, options, nullptr, [&fields](CURL* curl) {
        std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl));
        for (const MultipartField& f : fields) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, f.name.c_str());
            curl_mime_data(part, f.value.data(), f.value.size());
            if (f.filename) curl_mime_filename(part, f.filename->c_str());
            if (f.contentType) curl_mime_type(part, f.contentType->c_str());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
        return mime;
    });
}

}  // namespace engine
