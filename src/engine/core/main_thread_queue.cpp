#include "engine/core/main_thread_queue.h"

#include <exception>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"

namespace engine {

MainThreadQueue& MainThreadQueue::Shared() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(jobs_);
    }
    for (auto& job : batch) {
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(std::string("main-thread job failed: ") + e.what());
        }
    }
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
