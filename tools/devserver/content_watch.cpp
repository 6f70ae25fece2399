/*
 * Blocks a caller until a folder tree has changed and gone quiet, by one of two routes fixed in
 * the constructor. With inotify, WatchTree registers the folders and Drain empties the event
 * queue; otherwise Snapshot turns the tree into text that is compared with the previous one. A
 * negative fd_ marks the second route throughout. Changes made between two calls of WaitForChange
 * are met by the next call, in the queue or as a difference from lastSnapshot_.
 */
#include "content_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
constexpr int kPollMs = 250;  // polling: how often the tree is looked at
constexpr int kStopCheckMs = 100;

}  // namespace

ContentWatch::ContentWatch(fs::path root, bool poll) : root_(std::move(root)) {
    fd_ = poll ? -1 : inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) WatchTree(root_);
    // A root that cannot be watched leaves folders_ empty, and polling then takes over just as
    // when inotify cannot start.
    if (fd_ < 0 || folders_.empty()) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        lastSnapshot_ = Snapshot();
    }
}

ContentWatch::~ContentWatch() {
    if (fd_ >= 0) close(fd_);
}

void ContentWatch::WatchTree(const fs::path& folder) {
    const int wd = inotify_add_watch(fd_, folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0) return;
    // A folder renamed within the tree keeps its descriptor, so adding it again replaces the old
    // path here.
    folders_[wd] = folder;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) WatchTree(it->path());
}

bool ContentWatch::Drain(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    bool any = false;
    // Room for at least 16 events with the longest names; read fails when not even the next event
    // fits.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (true) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop here instead of stalling
        // it.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            any = true;
            const auto folder = folders_.find(e->wd);
            // The kernel sends this once a watch is gone, for example with its deleted folder, so
            // the descriptor must no longer lead to a path.
            if (e->mask & IN_IGNORED) {
                if (folder != folders_.end()) folders_.erase(folder);
                continue;
            }
            // A folder made (or moved in) below the tree is watched from now on, with what it holds.
            if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && folder != folders_.end() && e->len > 0)
                WatchTree(folder->second / e->name);
        }
    }
    return any;
}

std::string ContentWatch::Snapshot() const {
    std::string snapshot;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const auto size = it->file_size(fileEc);
        const auto time = it->last_write_time(fileEc).time_since_epoch().count();
        snapshot += it->path().string() + '\0' + std::to_string(size) + '\0' + std::to_string(time) + '\n';
    }
    return snapshot;
}

bool ContentWatch::WaitForChange(std::chrono::milliseconds quiet, const std::atomic<bool>& stop) {
    const int quietMs = static_cast<int>(quiet.count());
    if (fd_ < 0) {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            std::string now = Snapshot();
            if (now == lastSnapshot_) continue;
            firstNoticed_ = std::chrono::steady_clock::now();
            // Quiet once two looks a moment apart agree.
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max(quietMs, 1)));
                std::string later = Snapshot();
                if (later == now) break;
                now = std::move(later);
            }
            lastSnapshot_ = std::move(now);
            return !stop;
        }
        return false;
    }
    while (!stop) {
        // Waiting in short slices lets a stop be noticed within about 100 ms on a quiet tree.
        if (!Drain(kStopCheckMs)) continue;
        firstNoticed_ = std::chrono::steady_clock::now();
        // Each burst restarts the quiet time: with quietMs at 50 and events at 0, 30 and 60 ms,
        // the loop ends near 110 ms.
        while (!stop && Drain(quietMs)) {}
        return !stop;
    }
    return false;
}
