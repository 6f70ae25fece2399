#pragma once
// Turns a '/'-separated file path into the path part of an address: each segment is
// percent-encoded except for the characters RFC 3986 leaves unreserved, so a name with a space,
// '#', '%', '?' or any non-ASCII byte reaches the server as the very file name.

#include <string>
#include <string_view>

namespace engine {

// "ui/a b#1.ab" -> "ui/a%20b%231.ab". The '/' between segments stays.
std::string EncodeUrlPath(std::string_view path);

}  // namespace engine
