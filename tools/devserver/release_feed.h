#pragma once
// The dev server's notification of new releases: clients in development mode hold a request
// open on it ("long poll") and are answered as soon as a release other than the one they
// name is published, or after a while with the one they have (then they ask again).
//
//   GET .../.torvane-dev/release?after=N&wait=S
//   -> {"release":R,"version":"1.0.4"}      at once when R != N (or N is not given), else
//                                           when the next release comes, else after S seconds
//
// R counts the releases published into the server folder (the signed release number when
// releases are signed); it only grows while the server runs. Any thread may call any member.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class ReleaseFeed {
public:
    struct Release {
        std::int64_t number = 0;
        std::string version;
    };

    explicit ReleaseFeed(Release current) : current_(std::move(current)) {}

    // A new release is out: every waiting client is answered.
    void Publish(Release release);
    // The release to answer a client that has `after` (none: any), waiting up to `wait` for a
    // newer one. Empty once the feed is closed (the server stops).
    std::optional<Release> Await(std::optional<std::int64_t> after, std::chrono::milliseconds wait);
    // Wakes every waiting client with nothing (the server is stopping).
    void Close();

    Release Current() const;
    int Waiting() const;

    // The answer's body.
    static std::string Json(const Release& release);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    Release current_;
    int waiting_ = 0;
    bool closed_ = false;
};
