#pragma once
// An HTTP server inside the test process, on 127.0.0.1 and a free port. It answers from handlers
// and bodies the test sets per path, then from an optional folder, else 404; faults can be put
// on any path. Every request is recorded before it is answered. Runs on its own threads from
// the constructor to the destructor; a stalled or delayed answer ends when the server stops.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct RecordedRequest {
    std::string method;
    std::string path;  // without the query
    httplib::Headers headers;
    httplib::Params params;
    std::string body;                     // empty for multipart bodies, see files
    httplib::MultipartFormDataMap files;  // the parsed parts of a multipart/form-data body

    std::string Header(const std::string& name) const;  // "" when absent
};

// Applied in this order: delay, drop, status, then stall or truncation of whatever body results.
struct HttpFault {
    std::chrono::milliseconds delay{0};                         // wait before answering
    bool dropConnection = false;                                // close the connection without an answer
    int status = 0;                                             // answer with this status and a short text body
    std::optional<std::size_t> stallAfter;                      // send this many body bytes, then stall...
    std::chrono::milliseconds stallFor{std::chrono::hours(1)};  // ...this long, then send the rest
    std::optional<std::size_t> truncateAfter;                   // announce the full length, send this many, close

    static HttpFault Status(int code);
    static HttpFault Delay(std::chrono::milliseconds wait);
    static HttpFault Drop();
    static HttpFault StallAfter(std::size_t bytes, std::chrono::milliseconds stall = std::chrono::hours(1));
    static HttpFault TruncateAfter(std::size_t bytes);
};

class HttpTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // folder: answers GET requests for files below it (paths never leave it).
    explicit HttpTestServer(std::filesystem::path folder = {});
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;
    std::string Url(const std::string& path) const;  // path starts with '/'

    // A handler answers every method on its path; it runs on a server thread.
    void Handle(const std::string& path, Handler handler);
    void SetBody(const std::string& path, std::string body, std::string contentType = "application/octet-stream");
    void SetFault(const std::string& path, HttpFault fault);
    void ClearFault(const std::string& path);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;

private:
    struct Body {
        std::string content;
        std::string contentType;
    };

    void Serve(const httplib::Request& req, httplib::Response& res);
    bool Answer(const httplib::Request& req, httplib::Response& res);
    bool ServeFile(const std::string& path, httplib::Response& res) const;
    void ApplyBodyFault(const HttpFault& fault, httplib::Response& res);
    void DropConnection(const httplib::Request& req) const;
    // Sleeps up to `duration`; false when the server began stopping meanwhile.
    bool Wait(std::chrono::milliseconds duration);

    httplib::Server server_;
    std::filesystem::path folder_;
    int port_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, Body> bodies_;
    std::map<std::string, HttpFault> faults_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace testsupport
