/*
 * Collects jobs under a mutex and runs them in the thread that calls Drain. Post and Wake also
 * raise a counter under that mutex. WaitForWake compares it with a count read earlier by
 * WakeCount, so a wake arriving between the two calls still ends the wait.
 */
#include "engine/core/main_thread_queue.h"

#include <chrono>
#include <exception>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"

namespace engine {

MainThreadQueue& MainThreadQueue::Shared() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++wakes_;
    }
    woken_.notify_one();
}

void MainThreadQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    woken_.notify_one();
}

std::uint64_t MainThreadQueue::WakeCount() const {
    std::lock_guard lock(mutex_);
    return wakes_;
}

bool MainThreadQueue::WaitForWake(std::uint64_t since, double seconds) {
    std::unique_lock lock(mutex_);
    return woken_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return wakes_ != since; });
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list lets jobs run without the lock, so a job may call Post itself;
        // what it posts waits for the next Drain.
        batch.swap(jobs_);
    }
    for (auto& job : batch) {
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(std::string("main-thread job failed: ") + e.what());
        }
    }
    // Jobs that threw are counted too.
    return batch.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
}

}  // namespace engine

namespace {
const engine::ProcessReset kMainThreadQueueReset{[] { engine::MainThreadQueue::Shared().Clear(); }};
}  // namespace
