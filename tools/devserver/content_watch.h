#pragma once
// Waits for changes below a content folder: inotify on every folder of the tree (folders made
// later are watched as they appear), or, where inotify is not available, a look at every
// file's size and time four times a second. A change counts once the tree has been quiet for
// a moment, so an editor's save (write a temporary file, rename it over the old one) or a
// checkout of many files is one change, not many.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

class ContentWatch {
public:
    // `poll`: look at the files instead of asking inotify (folders inotify does not see into,
    // such as network mounts).
    explicit ContentWatch(std::filesystem::path root, bool poll = false);
    ~ContentWatch();
    ContentWatch(const ContentWatch&) = delete;
    ContentWatch& operator=(const ContentWatch&) = delete;

    // How changes are noticed: "inotify" or "polling".
    const char* Method() const { return fd_ >= 0 ? "inotify" : "polling"; }

    // Blocks until something below the root changed and the tree was then quiet for `quiet`;
    // false when `stop` turned true first.
    bool WaitForChange(std::chrono::milliseconds quiet, const std::atomic<bool>& stop);
    // When the last change was first noticed (its first event, or the look that saw it).
    std::chrono::steady_clock::time_point FirstNoticed() const { return firstNoticed_; }

private:
    void WatchTree(const std::filesystem::path& folder);
    // Reads the pending events (waiting up to `timeoutMs` for the first); true when any came.
    bool Drain(int timeoutMs);
    std::string Snapshot() const;  // polling: sizes and times of every file

    std::filesystem::path root_;
    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
    std::string lastSnapshot_;
    std::chrono::steady_clock::time_point firstNoticed_{};
};
