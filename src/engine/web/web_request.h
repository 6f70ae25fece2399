#pragma once
// A web request for the main thread: it starts at once on a worker and its owner polls IsDone()
// once per frame. Results read before it is done are empty. A URL without a scheme, or with
// "file://", is a file read from disk (Status() stays 0 for those).
//
// Dropping the last reference aborts a running transfer and returns at once; the worker keeps
// the request's state alive until it has let go of it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/web/multipart_field.h"

namespace engine {

struct WebRequestResult {
    std::string error;  // empty when fine; otherwise what went wrong, e.g. "HTTP 404"
    long status = 0;
    std::string body;
    bool Ok() const { return error.empty(); }
};

class WebRequest {
public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> PostMultipart(std::string url, std::vector<MultipartField> fields);
    // Blocks the calling thread until the answer (or the file) is in.
    static WebRequestResult GetSync(std::string url);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const;
    bool IsDone() const;
    const std::string& Error() const;
    const std::string& Text() const;
    std::span<const std::uint8_t> Bytes() const;
    long Status() const;
    // 0..1 by the announced size; stays 0 while the size is unknown, 1 once done.
    float Progress() const;
    // The transfer stops soon after; the request then finishes with the error "aborted".
    void Abort();

    struct State;

private:
    explicit WebRequest(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace engine
