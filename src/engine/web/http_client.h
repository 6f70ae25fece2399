#pragma once
// The blocking HTTP client for worker threads, on libcurl. Every call has its own handle, so any
// number of threads may call at once. Only http and https are spoken, also across redirects.
// Failures are logged as warnings and returned; a call never throws for a bad URL or a bad peer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/web/multipart_field.h"

namespace engine {

// Response headers by lower-case name (the last value of a repeated header).
using HttpHeaders = std::map<std::string, std::string>;

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 0;  // 0: the whole transfer may take as long as it needs
    // Give up when fewer than lowSpeedBytesPerSec arrive for lowSpeedSeconds in a row, so a
    // stalled peer fails the call instead of hanging it. Either 0 switches this off.
    long lowSpeedBytesPerSec = 1;
    long lowSpeedSeconds = 30;
    std::vector<std::string> headers;  // "Name: value"
    bool followRedirects = true;
    bool http10 = false;  // speak HTTP/1.0 instead of the newest version both ends know
    // Bytes of the body received so far and its full size when the server announced it (else
    // -1). Called on the calling thread, only when the count moved.
    std::function<void(std::int64_t received, std::int64_t total)> onProgress;
    // Called once with the final status and headers of a 2xx answer, before its first body
    // chunk (or at its end when it has no body); returning false aborts the transfer.
    std::function<bool(long status, const HttpHeaders& headers)> onResponse;
    // When set, the transfer stops soon after the flag turns true (error "aborted").
    const std::atomic<bool>* abort = nullptr;
};

struct HttpResult {
    bool ok = false;      // a 2xx answer, fully received
    long status = 0;      // the final HTTP status; 0 when no answer arrived
    std::string body;     // the body; for a streamed call only the body of a non-2xx answer
    std::string error;    // empty when ok: libcurl's message, "HTTP <status>" or an abort text
    HttpHeaders headers;  // of the final answer
};

class HttpClient {
public:
    // Gets one chunk of the body as it arrives; returning false aborts the transfer.
    using ChunkHandler = std::function<bool(const char* data, std::size_t len)>;

    static HttpResult Get(const std::string& url, const HttpOptions& options = {});
    // The body of a 2xx answer goes to onChunk in the pieces it arrives in, never into the
    // result; the body of any other answer is kept in the result (its first 64 KiB) instead.
    static HttpResult GetStreamed(const std::string& url, const HttpOptions& options, const ChunkHandler& onChunk);
    static HttpResult PostMultipart(const std::string& url, const std::vector<MultipartField>& fields,
                                    const HttpOptions& options = {});
};

}  // namespace engine
