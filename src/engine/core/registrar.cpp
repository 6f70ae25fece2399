#include "engine/core/registrar.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {

namespace {

std::vector<void (*)()>& Pending() {
    static std::vector<void (*)()> pending;
    return pending;
}

// Set while functions wait; read without the lock on every look-up. Templates are read on
// worker threads too, so the first look-up may come from any thread: the others wait for it.
std::atomic<bool> waiting{false};
bool running = false;

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

Registrar::Registrar(void (*fn)()) {
    std::lock_guard guard(Lock());
    Pending().push_back(fn);
    waiting.store(true, std::memory_order_release);
}

void RunRegistrations() {
    if (!waiting.load(std::memory_order_acquire)) return;
    std::lock_guard guard(Lock());
    if (running) return;  // a registration function asking a registry
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    auto& pending = Pending();
    // A registration function may itself be the first to touch a class of another area; run
    // until nothing new was queued.
    while (!pending.empty()) {
        auto fns = std::move(pending);
        pending.clear();
        for (auto fn : fns) fn();
    }
    waiting.store(false, std::memory_order_release);
}

}  // namespace engine
