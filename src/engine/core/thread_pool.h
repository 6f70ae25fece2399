#pragma once
// A fixed set of worker threads taking jobs in order. The destructor finishes the queued jobs
// and joins the workers.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
public:
    explicit ThreadPool(std::size_t workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool (one worker per core, at least 4).
    static ThreadPool& Shared();

    void Enqueue(std::function<void()> job);
    std::size_t WorkerCount() const { return workers_.size(); }
    // Blocks until every job queued so far has finished.
    void WaitIdle();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
