#pragma once
// Process-wide state (static instances, caches, notifications, settings read once) must be
// put back between tests as a fresh process has it. Each piece registers its own reset where
// it is defined, from a static initialiser or on first use, so no list of them is kept
// anywhere; ResetProcessState runs them all.
//
//     namespace { const engine::ProcessReset kReset{&Paths::Reset}; }

#include <functional>

namespace engine {

// Registers `reset` to run at every ResetProcessState. Safe from static initialisers of any
// translation unit and from any thread.
void OnProcessReset(std::function<void()> reset);

// Runs every registered reset, the latest registered first (later state tends to build on
// earlier). Meant for the moments when no engine runs: between tests.
void ResetProcessState();

// Registers a reset from a static initialiser.
struct ProcessReset {
    explicit ProcessReset(std::function<void()> reset) { OnProcessReset(std::move(reset)); }
};

}  // namespace engine
