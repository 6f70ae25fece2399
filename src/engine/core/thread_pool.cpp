/*
 * Workers sleep on wake_ until a job is queued or the pool stops, and run jobs outside the lock so
 * that others can queue and take work meanwhile. The queue, running_ and stopping_ are guarded by
 * mutex_.
 */
#include "engine/core/thread_pool.h"

#include <exception>

#include "engine/log/log.h"

namespace engine {

ThreadPool::ThreadPool(std::size_t workers) {
    if (workers == 0) workers = 1;
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

ThreadPool& ThreadPool::Shared() {
    // hardware_concurrency may report 0 when the count is unknown; the lower bound then gives 4
    // workers, while 16 cores give 16.
    static ThreadPool pool(std::max<std::size_t>(4, std::thread::hardware_concurrency()));
    return pool;
}

void ThreadPool::Enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Must not be called from a job of the same pool: that job counts in running_, so the wait would
// never end.
void ThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

void ThreadPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping and drained
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock as the pop, so WaitIdle can't see an empty queue while a
            // job is in hand.
            ++running_;
        }
        // An exception leaving a thread's function would end the process, and the count below
        // would not be lowered.
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(std::string("worker job failed: ") + e.what());
        } catch (...) {
            Log::Exception("worker job failed with an unknown exception");
        }
        {
            std::lock_guard lock(mutex_);
            --running_;
            if (jobs_.empty() && running_ == 0) idle_.notify_all();
        }
    }
}

}  // namespace engine
