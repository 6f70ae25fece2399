// Frame-loop overhead: what the engine adds around each component update, against a plain loop
// making the same virtual call over the same components.
#include "support/ratio_reporter.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

#include <memory>
#include <vector>

namespace {

// Also the divisor of the per-update figures, and named as 10,000 in the label in main.
constexpr int kObjects = 10000;

// The empty body leaves only the cost of reaching the call, which is what both benchmarks measure.
class Idle : public engine::Component {
public:
    void Update() override {}
};

// Both benchmarks build the same world, so they visit the same kind of objects, created in the
// same order. The pointers in `components` do not own anything; the objects belong to the engine's
// scene.
struct World {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    std::vector<engine::Component*> components;

    World() {
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        components.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            components.push_back(engine::SceneObject::Create("o" + std::to_string(i))->AddComponent<Idle>());
        engine->RunFrames(2);  // Start has run; from here on a frame is just the loop
    }
};

void EngineFrame(benchmark::State& state) {
    World world;
    for (auto _ : state) world.engine->Frame();
    state.SetItemsProcessed(state.iterations() * kObjects);
    // kIsRate divides the update count by the elapsed time and kInvert turns that into seconds per
    // update: 1,000,000 updates in 0.005 s give 5e-9 s, or 5 ns.
    state.counters["ns_per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PlainVirtualLoop(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        for (engine::Component* c : world.components) c->Update();
        // Makes the compiler assume that memory may have been read or changed, so it cannot merge
        // or drop work across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(PlainVirtualLoop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(argc, argv,
                                {{"frame loop: engine frame vs plain virtual loop, 10,000 components",
                                  "EngineFrame",
                                  {"PlainVirtualLoop"},
                                  1.5}});
}
