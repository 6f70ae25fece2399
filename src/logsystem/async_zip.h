#pragma once
// AsyncZip: packs a folder, recursively, into one zip file (deflate, level 6). Every file
// becomes a top-level entry named after the file alone. The work is done while the object is
// made; a routine waits on it with `co_await engine::Until{zip.Waiter()}` all the same, so the
// zipping could move to a worker without its callers changing.

#include <functional>
#include <string>

struct zip;

namespace LogSystem {

class AsyncZip {
public:
    AsyncZip(std::string fileName, std::string zipName);

    bool isDone() const { return done_; }
    // Empty on success, else what went wrong.
    const std::string& error() const { return error_; }
    std::function<bool()> Waiter() const {
        return [this] { return done_; };
    }

    // Adds the folder's files to an open archive; throws std::runtime_error on failure.
    static void zip(std::string fileName, ::zip* s);

private:
    bool done_ = false;
    std::string error_;
};

}  // namespace LogSystem
