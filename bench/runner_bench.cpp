// The runner, headless on the simulated clock: one frame of the full scene in each section (land,
// water, sky) with
// every component (scroller, rabbit, sensors, counters, the bot giving input) and physics,
// against the 16.7 ms a frame may take at 60 frames a second (goal: 0.2 ms, 1.2 % of it); and
// the same scene with the components switched off, only its runway moved by hand so that the
// physics does the same work. The bot stands for the player's input and runs in both. The components' share (full minus physics-only) should stay
// below the physics' own, so the full frame stays under twice the physics-only frame.
#include "support/ratio_reporter.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/rigid_body_2d.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_scene.h"
#include "runner/land/ui_control.h"
#include "runner/sky/control_time_door.h"
#include "runner/water/control_collide_w.h"

namespace {

constexpr int kFrames = 600;

struct Runner {
    std::unique_ptr<engine::Engine> engine;
    GamePlayControl* game = nullptr;
    engine::Transform* runway = nullptr;

    explicit Runner(bool components) {
        engine = std::make_unique<engine::Engine>();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::SetDesignResolution(1280, 720);
        engine::Random::InitState(1);
        engine->RegisterScene(
            "Runner", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Runner");
        auto roots = RunnerScene::Load();
        roots.front()->AddComponent<RunnerBot>();
        game = GamePlayControl::This();
        runway = game->mGroundOver->Runway.Get();
        engine->RunFrames(2);
        if (components) return;
        roots.front()->Walk([](engine::SceneObject* o) {
            for (const auto& c : o->Components()) {
                if (dynamic_cast<engine::Collider2D*>(c.get()) || dynamic_cast<engine::RigidBody2D*>(c.get()) ||
                    dynamic_cast<engine::Camera*>(c.get()) || dynamic_cast<RunnerBot*>(c.get()) || !c->IsBehaviour())
                    continue;
                c->SetEnabled(false);
            }
        });
    }
    ~Runner() {
        engine.reset();
        engine::PhysicsWorld2D::Reset();
    }
};

// Each iteration runs kFrames frames; the goals below turn its time into time per frame.
void RunnerFrame(benchmark::State& state) {
    Runner r(true);
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            if (!r.game->mbDie) r.game->renewGame();  // a death starts a new run: always playing
            r.engine->Frame();
        }
    }
}

void RunnerPhysicsOnly(benchmark::State& state) {
    Runner r(false);
    // Two pieces on the runway, leapfrogging as the scroller would place them.
    OverGroundMove* ground = r.game->mGroundOver.Get();
    engine::Transform* pieces[2] = {ground->RunwaySub[0].Get(), ground->RunwaySub[1].Get()};
    pieces[0]->Owner()->SetActive(true);
    pieces[1]->Owner()->SetActive(true);
    pieces[0]->SetLocalPosition({0, 0, 0});
    pieces[1]->SetLocalPosition({1900, 0, 0});
    float x = r.runway->LocalPosition().x;
    int behind = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            x -= 6.f;  // speed 1: 360 pixels a second
            r.runway->SetLocalPosition({x, 0, 0});
            if (pieces[behind]->LocalPosition().x + x < -1950.f) {
                pieces[behind]->SetLocalPosition({pieces[behind]->LocalPosition().x + 3800.f, 0, 0});
                behind = 1 - behind;
            }
            r.engine->Frame();
        }
    }
}

// The same full frame in the water section (swimming, the seabed, the creatures, the shark) and
// in the sky section (the roads, the radish groups, the stay timer); a section that ends hands
// the rabbit straight back through its door, so every frame is spent in the section.
void SectionFrame(benchmark::State& state, bool water) {
    Runner r(true);
    OverGroundMove* ground = r.game->mGroundOver.Get();
    engine::Transform* door = water ? ground->mWaterDoor.Get() : ground->mTimeDoor.Get();
    RoleDistance* distance = UIControl::This()->GetDistance();
    auto enter = [&] {
        door->Owner()->SetActive(true);
        if (water) door->Owner()->GetComponent<ControlCollideW>()->GetChange();
        else door->Owner()->GetComponent<ControlTimeDoor>()->GoSky();
    };
    enter();
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            if (!r.game->mbDie) r.game->renewGame();
            if (water ? distance->mbDistance : distance->mbRadish) enter();
            r.engine->Frame();
        }
    }
}
void WaterFrame(benchmark::State& state) { SectionFrame(state, true); }
void SkyFrame(benchmark::State& state) { SectionFrame(state, false); }

BENCHMARK(RunnerFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(WaterFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(SkyFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(RunnerPhysicsOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    constexpr double kPerFrameUs = 1e6 / kFrames;
    constexpr double kPerFrameBudgetPercent = 100.0 / (kFrames * (1.0 / 60.0));
    return bench::RunAndCompare(
        argc, argv,
        {{"runner: full frame, us per frame (goal 200 us)", "RunnerFrame", {}, 200, false, "us", kPerFrameUs},
         {"runner: full frame, share of the 16.7 ms frame budget (goal 1.2 %)",
          "RunnerFrame",
          {},
          1.2,
          false,
          "%",
          kPerFrameBudgetPercent},
         {"runner: water section frame, us per frame (goal 200 us)", "WaterFrame", {}, 200, false, "us", kPerFrameUs},
         {"runner: sky section frame, us per frame (goal 200 us)", "SkyFrame", {}, 200, false, "us", kPerFrameUs},
         {"runner: physics-only frame, us per frame", "RunnerPhysicsOnly", {}, 0, false, "us", kPerFrameUs},
         {"runner: full frame vs physics-only frame (components' share below physics')",
          "RunnerFrame",
          {"RunnerPhysicsOnly"},
          2.0}});
}
