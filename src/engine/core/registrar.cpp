#include "engine/core/registrar.h"

#include <vector>

namespace engine {

namespace {

std::vector<void (*)()>& Pending() {
    static std::vector<void (*)()> pending;
    return pending;
}

bool running = false;

}  // namespace

Registrar::Registrar(void (*fn)()) { Pending().push_back(fn); }

void RunRegistrations() {
    if (running) return;
    auto& pending = Pending();
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    // A registration function may itself be the first to touch a class of another area; run
    // until nothing new was queued.
    while (!pending.empty()) {
        auto fns = std::move(pending);
        pending.clear();
        for (auto fn : fns) fn();
    }
}

}  // namespace engine
