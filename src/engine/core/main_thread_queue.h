#pragma once
// Work handed back to the main thread: any thread posts, the engine drains the queue once per
// frame before input. Jobs posted while draining run in the next frame.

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

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> jobs_;
};

}  // namespace engine
