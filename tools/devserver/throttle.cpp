/*
 * Answers GET requests for files with a paced body. The handler has FileBelow turn the request
 * path into a file, reads that file whole into memory and hands the server a content provider,
 * which is called until the body is sent. The provider paces by sleeping on the thread that runs
 * it, so the limit holds for each response and not for the server as a whole.
 */
#include "throttle.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

namespace devserver {
namespace {

namespace fs = std::filesystem;

std::string ContentType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

std::string FileBelow(const std::string& root, const std::string& requestPath) {
    if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string::npos ||
        requestPath.find('\\') != std::string::npos)
        return {};
    fs::path rel;
    std::size_t at = 1;
    // The bound includes size() so that a trailing slash is seen: for "/a/", at reaches 3, and the
    // empty part found there refuses the path. "/" is refused the same way.
    while (at <= requestPath.size()) {
        const std::size_t slash = std::min(requestPath.find('/', at), requestPath.size());
        const std::string part = requestPath.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..") return {};
        rel /= part;
        at = slash + 1;
    }
    std::error_code ec;
    const fs::path file = fs::path(root) / rel;
    if (!fs::is_regular_file(file, ec)) return {};
    return file.string();
}

void ServeThrottled(httplib::Server& server, const std::string& root, std::size_t bytesPerSecond) {
    server.set_pre_routing_handler(ThrottledHandler(root, bytesPerSecond));
}

httplib::Server::HandlerWithResponse ThrottledHandler(const std::string& root, std::size_t bytesPerSecond) {
    // The pause divides by the rate, so 0 is raised to one byte a second.
    const std::size_t rate = std::max<std::size_t>(bytesPerSecond, 1);
    return [root, rate](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET") return httplib::Server::HandlerResponse::Unhandled;
        const std::string path = FileBelow(root, req.path);
        if (path.empty()) return httplib::Server::HandlerResponse::Unhandled;  // the server's own answer
        std::ifstream in(path, std::ios::binary);
        auto body = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A failed open sets failbit without eofbit, and the request then goes on to the server.
        if (!in.good() && !in.eof()) return httplib::Server::HandlerResponse::Unhandled;
        // Twenty pieces a second, each followed by the pause that keeps to the rate.
        const std::size_t piece = std::max<std::size_t>(rate / 20, 1);
        // The provider runs after this handler has returned, so it shares ownership of the body.
        res.set_content_provider(body->size(), ContentType(path),
                                 [body, rate, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // At a rate of 100000 a piece is 5000 bytes and the pause
                                     // 5000 * 1000000 / 100000 = 50000 microseconds. Below 20 the
                                     // piece stays at one byte and the pause grows: 100 ms at a
                                     // rate of 10.
                                     const std::size_t n = std::min({length, piece, body->size() - offset});
                                     if (!sink.write(body->data() + offset, n)) return false;
                                     std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
                                     return true;
                                 });
        return httplib::Server::HandlerResponse::Handled;
    };
}

}  // namespace devserver
