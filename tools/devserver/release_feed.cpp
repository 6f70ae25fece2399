/*
 * Hands the newest release to threads that wait for it. Await sleeps on changed_ until Publish or
 * Close alters the state under lock_ and notifies.
 */
#include "release_feed.h"

#include <nlohmann/json.hpp>

void ReleaseFeed::Publish(Release release) {
    {
        std::lock_guard guard(lock_);
        current_ = std::move(release);
    }
    changed_.notify_all();
}

std::optional<ReleaseFeed::Release> ReleaseFeed::Await(std::optional<std::int64_t> after,
                                                       std::chrono::milliseconds wait) {
    std::unique_lock guard(lock_);
    ++waiting_;
    // With after at 3 and current_ at 3 the thread sleeps until, say, 4 is published; an after of
    // 7 does not wait at all. A time-out falls through and returns the unchanged release.
    changed_.wait_for(guard, wait, [&] { return closed_ || !after || current_.number != *after; });
    --waiting_;
    if (closed_) return std::nullopt;
    return current_;
}

void ReleaseFeed::Close() {
    {
        std::lock_guard guard(lock_);
        closed_ = true;
    }
    changed_.notify_all();
}

ReleaseFeed::Release ReleaseFeed::Current() const {
    std::lock_guard guard(lock_);
    return current_;
}

int ReleaseFeed::Waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

std::string ReleaseFeed::Json(const Release& release) {
    return nlohmann::json{{"release", release.number}, {"version", release.version}}.dump();
}
