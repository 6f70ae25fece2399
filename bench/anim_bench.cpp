// Animation: 1,000 state machines, each on an object with a sprite renderer, playing a looping
// run clip of 8 sprite frames (0.1 s apart), started at different points of the clip so frames
// change on different frames. One iteration advances every machine by one 60 Hz frame. The
// baseline is the loop a game would write by hand for the same job: advance a clock, wrap it,
// find the frame by its time and hand the renderer the sprite when it changed.
#include "support/ratio_reporter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite_renderer.h"

namespace {

constexpr int kMachines = 1000;
constexpr int kFrames = 8;
constexpr float kFrameTime = 0.1f;
constexpr float kLength = kFrames * kFrameTime;
constexpr float kDt = 1.f / 60;

std::string ClipText() {
    std::string keys;
    for (int i = 0; i < kFrames; ++i) {
        if (i) keys += ", ";
        keys += R"({"time": )" + std::to_string(i * kFrameTime) + R"(, "sprite": {"asset": "run_)" + std::to_string(i) +
                R"("}})";
    }
    return R"({"length": )" + std::to_string(kLength) + R"(, "loop": true, "sprites": [{"path": "", "keys": [)" + keys +
           "]}]}";
}

struct World {
    std::unique_ptr<engine::Engine> engine;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    std::vector<engine::AnimStateMachine*> machines;
    std::vector<engine::SpriteRenderer*> renderers;

    World() {
        engine::EngineOptions o;
        engine = std::make_unique<engine::Engine>(o);
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        std::vector<engine::ContentIssue> issues;
        auto clip = engine::AnimationData::Read(ClipText(), issues);
        auto controller = engine::AnimatorController::Read(
            R"({"layers": [{"states": [{"name": "Run", "clip": {"asset": "run.anim"}}]}]})", issues);
        if (!clip || !controller || !issues.empty()) throw std::runtime_error("bench content refused");
        auto texture = std::make_shared<engine::Texture2D>(
            1, 1, std::vector<engine::Color32>{engine::Color32{255, 255, 255, 255}});
        for (engine::AssetRef& r : clip->AssetRefs()) {
            r.asset = engine::Sprite::Covering(texture);
            sprites.push_back(std::static_pointer_cast<engine::Sprite>(r.asset));
        }
        controller->SetClip("run.anim", clip);
        for (int i = 0; i < kMachines; ++i) {
            engine::SceneObject* go = engine::SceneObject::Create("runner" + std::to_string(i));
            renderers.push_back(go->AddComponent<engine::SpriteRenderer>());
            auto* m = go->AddComponent<engine::AnimStateMachine>();
            m->SetController(controller);
            m->Play("Run", 0, static_cast<float>(i) / kMachines);
            m->Advance(0);
            machines.push_back(m);
        }
    }
};

void StateMachines(benchmark::State& state) {
    World w;
    for (auto _ : state)
        for (engine::AnimStateMachine* m : w.machines) m->Advance(kDt);
    state.SetItemsProcessed(state.iterations() * kMachines);
}

// What a hand-written sprite animation does: its own clock per object and the frame list.
void HandWrittenLoop(benchmark::State& state) {
    World w;
    struct Runner {
        float time;
        int shown;
    };
    std::vector<Runner> runners;
    for (int i = 0; i < kMachines; ++i) runners.push_back({static_cast<float>(i) / kMachines * kLength, -1});
    std::vector<float> keyTimes;
    for (int i = 0; i < kFrames; ++i) keyTimes.push_back(i * kFrameTime);
    for (auto _ : state) {
        for (int i = 0; i < kMachines; ++i) {
            Runner& r = runners[static_cast<std::size_t>(i)];
            r.time = std::fmod(r.time + kDt, kLength);
            const int frame =
                static_cast<int>(std::upper_bound(keyTimes.begin(), keyTimes.end(), r.time) - keyTimes.begin()) - 1;
            if (frame != r.shown) {
                r.shown = frame;
                w.renderers[static_cast<std::size_t>(i)]->SetSprite(
                    w.sprites[static_cast<std::size_t>(std::max(frame, 0))]);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMachines);
}

BENCHMARK(StateMachines)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(HandWrittenLoop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(argc, argv,
                                {{"animation: 1,000 state machines with sprite clips vs a hand-written frame loop",
                                  "StateMachines",
                                  {"HandWrittenLoop"},
                                  1.5},
                                 // Seconds per iteration of kMachines machines -> microseconds per machine.
                                 {"animation: one state machine advancing one frame",
                                  "StateMachines",
                                  {},
                                  2.0,
                                  false,
                                  " us",
                                  1e6 / kMachines}});
}
