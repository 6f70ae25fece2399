#pragma once
// Serving at a limited rate, so a download can be watched during development (the loading
// screen's progress bar, its speed and time left). Requests it does not take on itself (not a
// GET, or not a plain path to a file) go on to the server's own file handling, which refuses
// or answers them as it would without the limit.

#include <httplib.h>

#include <cstddef>
#include <string>

namespace devserver {

// The regular file below `root` that a request path names, or empty when the path has a part
// that is not a plain name ("..", ".", empty, a backslash) or names no regular file.
std::string FileBelow(const std::string& root, const std::string& requestPath);

// What answers GET requests for files below `root`, sending at most `bytesPerSecond` per
// response; a pre-routing handler, for a server that has more of them to chain.
httplib::Server::HandlerWithResponse ThrottledHandler(const std::string& root, std::size_t bytesPerSecond);

// From now on `server` answers GET requests for files below `root` itself, sending at most
// `bytesPerSecond` per response.
void ServeThrottled(httplib::Server& server, const std::string& root, std::size_t bytesPerSecond);

}  // namespace devserver
