#pragma once
// Work handed back to the main thread: any thread posts, the engine drains the queue once per
// frame before input. Jobs posted while draining run in the next frame.
//
// It is also how other threads wake a main thread that waits between unpaced frames (see
// Engine::IdleUntilWoken): a post wakes it, and so does Wake, for work that the main thread
// polls for instead of receiving as a job.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    static MainThreadQueue& Shared();

    void Post(std::function<void()> job);
    // Runs the jobs queued so far, in order; returns how many ran.
    std::size_t Drain();
    void Clear();

    // Any thread: ends a wait of the main thread (now or the next one that began before it).
    void Wake();
    // The count of wakes so far: a wait for a wake after this one.
    std::uint64_t WakeCount() const;
    // Waits until a wake after `since` (WakeCount) or `seconds` have passed; true when woken.
    bool WaitForWake(std::uint64_t since, double seconds);

private:
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    std::uint64_t wakes_ = 0;  // guarded by mutex_
    std::vector<std::function<void()>> jobs_;
};

}  // namespace engine
