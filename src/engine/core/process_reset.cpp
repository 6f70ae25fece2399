#include "engine/core/process_reset.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

// Function-local so that registrations from static initialisers of other files, which run
// in no set order, always find the list built.
struct Resets {
    std::mutex mutex;
    std::vector<std::function<void()>> list;
};

Resets& R() {
    static Resets resets;
    return resets;
}

}  // namespace

void OnProcessReset(std::function<void()> reset) {
    if (!reset) return;
    Resets& r = R();
    std::lock_guard lock(r.mutex);
    r.list.push_back(std::move(reset));
}

void ResetProcessState() {
    // A copy, run outside the lock: a reset may touch state that registers its own reset on
    // first use.
    std::vector<std::function<void()>> resets;
    {
        Resets& r = R();
        std::lock_guard lock(r.mutex);
        resets = r.list;
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace engine
