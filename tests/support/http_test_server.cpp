/*
 * Answers HTTP requests on a loopback port from state the test may change while the server runs. A
 * request enters at Serve, which records it, copies the fault set for its path and, unless that
 * fault decides the answer, lets Answer look for a handler, a fixed body or a file, in that order.
 * Body faults come last because they rewrite whatever response resulted. One mutex guards the
 * maps, the record and the stop flag; it is not held while a handler runs or a wait sleeps, so
 * other requests go on. The destructor wakes those waits before it joins the server thread.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#if defined(__SANITIZE_THREAD__)
// The system's cpp-httplib is built without ThreadSanitizer, so the locking it does inside its
// own code is invisible and its server threads look racy. Its accesses are not ours to check,
// nor the ones of standard-library templates it runs (its request parsing builds regexes, whose
// shared locale cache two server threads fill at once).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\nrace:libcpp-httplib.so\n";
}
#endif

namespace testsupport {
namespace {

std::string ContentTypeFor(const std::filesystem::path& file) {
    // The comparison is case-sensitive and sees only the last extension: "a.json" gives
    // application/json, "a.JSON" the default.
    const std::string ext = file.extension().string();
    if (ext == ".txt" || ext == ".log") return "text/plain";
    if (ext == ".json") return "application/json";
    if (ext == ".html") return "text/html";
    return "application/octet-stream";
}

}  // namespace

HttpFault HttpFault::Status(int code) {
    HttpFault f;
    f.status = code;
    return f;
}

HttpFault HttpFault::Delay(std::chrono::milliseconds wait) {
    HttpFault f;
    f.delay = wait;
    return f;
}

HttpFault HttpFault::Drop() {
    HttpFault f;
    f.dropConnection = true;
    return f;
}

HttpFault HttpFault::StallAfter(std::size_t bytes, std::chrono::milliseconds stall) {
    HttpFault f;
    f.stallAfter = bytes;
    f.stallFor = stall;
    return f;
}

HttpFault HttpFault::TruncateAfter(std::size_t bytes) {
    HttpFault f;
    f.truncateAfter = bytes;
    return f;
}

std::string RecordedRequest::Header(const std::string& name) const {
    // httplib's header map ignores case, so "range" finds "Range"; of a repeated header only one
    // value comes back.
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

HttpTestServer::HttpTestServer(std::filesystem::path folder) : folder_(std::move(folder)) {
    // A client that hangs up early must not kill the test with SIGPIPE on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    // Short keep-alive waits, so stopping never waits long for idle connections.
    server_.set_keep_alive_timeout(1);
    const auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    // httplib routes HEAD requests through the Get handlers too, which is why Answer checks for
    // that method.
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Patch(".*", serve);
    server_.Delete(".*", serve);
    server_.Options(".*", serve);

    // Binding before the thread starts lets a failure throw from the constructor and sets port_
    // before a request can read it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HttpTestServer: no free port on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
    {
        // Set under the mutex, so a Wait that has just checked the flag cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Sleeping handlers must wake first: the listening thread ends only after its running handlers
    // do, and the default stall is an hour.
    stopWake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpTestServer::Url(const std::string& path) const { return BaseUrl() + path; }

void HttpTestServer::Handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void HttpTestServer::SetBody(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    bodies_[path] = Body{std::move(body), std::move(contentType)};
}

void HttpTestServer::SetFault(const std::string& path, HttpFault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void HttpTestServer::ClearFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

std::vector<RecordedRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so the test can walk it while server threads append to the
    // original.
    return requests_;
}

// Compares the whole path without its query: a request for "/a?x=1" is found under "/a".
std::vector<RecordedRequest> HttpTestServer::RequestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

void HttpTestServer::Serve(const httplib::Request& req, httplib::Response& res) {
    HttpFault fault;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(RecordedRequest{req.method, req.path, req.headers, req.params, req.body, req.files});
        // The fault is copied, so a later SetFault or ClearFault does not touch a request already
        // past this point.
        if (const auto it = faults_.find(req.path); it != faults_.end()) fault = it->second;
    }
    // A false result means the server is stopping, so the request ends here without running its
    // handler.
    if (fault.delay.count() > 0 && !Wait(fault.delay)) {
        res.status = 503;
        return;
    }
    if (fault.dropConnection) {
        DropConnection(req);
        return;
    }
    // An injected status bypasses Answer, so the path's handler does not run; its short text can
    // still be stalled or cut below.
    if (fault.status != 0) {
        res.status = fault.status;
        res.set_content("injected status " + std::to_string(fault.status), "text/plain");
    } else if (!Answer(req, res)) {
        res.status = 404;
        res.set_content("not found: " + req.path, "text/plain");
    }
    if (fault.stallAfter || fault.truncateAfter) ApplyBodyFault(fault, res);
}

// Returns false when nothing is there to answer with, which Serve turns into a 404. Handlers and
// fixed bodies serve any routed method, files only GET and HEAD.
bool HttpTestServer::Answer(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (const auto h = handlers_.find(req.path); h != handlers_.end()) {
            // Copied out to run after the lock is released: a handler that calls Requests or
            // SetBody would otherwise deadlock on the mutex.
            handler = h->second;
        } else if (const auto b = bodies_.find(req.path); b != bodies_.end()) {
            res.set_content(b->second.content, b->second.contentType);
            return true;
        }
    }
    if (handler) {
        handler(req, res);
        return true;
    }
    if (req.method == "GET" || req.method == "HEAD") return ServeFile(req.path, res);
    return false;
}

bool HttpTestServer::ServeFile(const std::string& path, httplib::Response& res) const {
    if (folder_.empty()) return false;
    // Drops the leading slash; joining folder_ with an absolute path would discard folder_.
    const std::filesystem::path relative = std::filesystem::path(path).relative_path();
    // Refuses any ".." part, even in a path such as "/a/../b" that would end up inside the folder.
    for (const auto& part : relative)
        if (part == "..") return false;
    const std::filesystem::path full = folder_ / relative;
    std::error_code ec;
    // The error_code overload makes a failed lookup return false instead of throwing on a server
    // thread.
    if (!std::filesystem::is_regular_file(full, ec)) return false;
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    res.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                    ContentTypeFor(full));
    return true;
}

void HttpTestServer::ApplyBodyFault(const HttpFault& fault, httplib::Response& res) {
    // The provider runs after this method has returned, so it shares ownership of the text instead
    // of pointing into res.
    auto body = std::make_shared<const std::string>(std::move(res.body));
    res.body.clear();
    std::string type = "application/octet-stream";
    if (res.has_header("Content-Type")) type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");  // the provider sets it again

    const bool truncate = fault.truncateAfter.has_value();
    // Truncation wins if both faults are set. With a 10-byte body and a cut of 4, the client is
    // told 10 bytes and gets 4; a cut of 20 is clamped to 10 and the whole body goes out.
    const std::size_t cut = std::min(body->size(), truncate ? *fault.truncateAfter : *fault.stallAfter);
    const auto stallFor = fault.stallFor;
    // Shared by all copies of the provider, so the stall happens once per response.
    auto stalled = std::make_shared<bool>(false);
    res.set_content_provider(body->size(), type,
                             [this, body, cut, truncate, stallFor, stalled](std::size_t offset, std::size_t length,
                                                                            httplib::DataSink& sink) {
                                 // Writes no further than the cut, so httplib's next call starts
                                 // exactly there and takes the stall or truncation branch.
                                 if (offset < cut)
                                     return sink.write(body->data() + offset, std::min(cut - offset, length));
                                 if (truncate) return false;  // the announced length is never reached
                                 if (!*stalled) {
                                     *stalled = true;
                                     if (!Wait(stallFor)) return false;
                                 }
                                 return sink.write(body->data() + offset, length);
                             });
}

void HttpTestServer::DropConnection(const httplib::Request& req) const {
    // httplib keeps the socket from its handlers. Find it by its two ends and shut it, so the
    // client sees its connection closed without a single byte of answer.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t len = sizeof local;
        // Descriptors that are not IPv4 sockets, such as open files, are skipped here.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET) continue;
        len = sizeof peer;
        // The listening socket has the same local port but no peer, so it drops out here.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        // A client in this process has a socket with the same two ports swapped. For server port
        // 8080 and client port 50000, only the server's end has 8080 as local and 50000 as peer.
        if (ntohs(local.sin_port) == port_ && ntohs(peer.sin_port) == req.remote_port) {
            // Shuts the connection but leaves the descriptor open, since httplib still owns it and
            // will close it.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

bool HttpTestServer::Wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wake-ups, and wait_for returns its final value: true only
    // when stopping, hence the negation. If the stop came earlier, this returns false at once.
    return !stopWake_.wait_for(lock, duration, [this] { return stopping_; });
}

}  // namespace testsupport
