/*
 * Copies slashes and unreserved characters and writes each other byte as '%' plus two upper-case
 * hex digits; a '%' in the name is encoded too, so "%20" comes out as "%2520".
 */
#include "engine/web/url_path.h"

namespace engine {
namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string EncodeUrlPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace engine
