#pragma once
// Registration functions: what a register_*.cpp file declares (component types, script
// classes) is written as a function handed to a Registrar at static initialisation. The
// functions run once, the first time anyone asks a registry for what it holds, so the order
// of static initialisation across files does not matter and the log is up when they run.
//
//   TORVANE_REGISTER_FILE();
//   static const engine::Registrar kRegistration([] { ... declarations ... });

namespace engine {

struct Registrar {
    explicit Registrar(void (*fn)());
};

// Runs every registration function not yet run, including those a running one queues.
// Registries call it before each look-up; a call from inside a registration function returns
// at once (what was declared so far is visible), a call from another thread meanwhile waits.
void RunRegistrations();

}  // namespace engine
