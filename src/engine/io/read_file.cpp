/*
 * Reads a file in blocks of 64 KiB into a string, with open and read errors both leaving through
 * Fail.
 */
#include "engine/io/read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Drops a partly read result, so a caller never sees half a file; returns false so callers can
// return it directly.
bool Fail(std::string& bytes, std::string* why, const std::string& text) {
    bytes.clear();
    if (why) *why = text;
    return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) return Fail(bytes, why, "cannot open " + path + ": " + std::strerror(errno));
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, n);
    // fread gives 0 at the end of the file and on an error alike; ferror tells them apart.
    if (std::ferror(in.get())) return Fail(bytes, why, "cannot read " + path + ": " + std::strerror(errno));
    return true;
}

}  // namespace engine
