// 2D physics: what our bodies, colliders and contact callbacks add to Box2D. 500 boxes fall into
// a walled pit and pile up, so most of them touch others on every step; 1,000 fixed steps of
// 0.02 s each. The baseline builds the same world with raw Box2D calls (same shapes, mass,
// friction, iterations) and reads every body's pose after each step, as a game must to draw
// it. Sleeping is off in both worlds: a pile that falls asleep would measure nothing but the
// bookkeeping, and a runner's world is always moving.
#include "support/ratio_reporter.h"

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/rigid_body_2d.h"

namespace {

constexpr int kBodies = 500;
constexpr int kSteps = 1000;
constexpr float kDt = 0.02f;
constexpr int kColumns = 25;
constexpr float kBox = 0.5f;
constexpr float kFriction = 0.4f;

// Where body i starts: a grid above the pit, every other row shifted so the pile tumbles.
b2Vec2 Start(int i) {
    const int row = i / kColumns, col = i % kColumns;
    return {-7.5f + col * 0.6f + (row % 2) * 0.2f, 1.f + row * 0.6f};
}

// The pit: a floor and two walls, as (centre, half size).
struct Wall {
    b2Vec2 centre, half;
};
const Wall kWalls[] = {{{0, -0.5f}, {9, 0.5f}}, {{-9, 5}, {0.5f, 6}}, {{9, 5}, {0.5f, 6}}};

struct EngineWorld {
    std::unique_ptr<engine::Engine> engine;
    engine::PhysicsWorld2D* world = nullptr;

    EngineWorld() {
        engine::EngineOptions o;
        o.simulatedStep = kDt;
        engine = std::make_unique<engine::Engine>(o);
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        engine::PhysicsWorld2D::Reset();
        world = &engine::PhysicsWorld2D::Get();
        world->World().SetAllowSleeping(false);
        for (const Wall& w : kWalls) {
            engine::SceneObject* o = engine::SceneObject::Create("wall");
            o->GetTransform()->SetPosition({w.centre.x, w.centre.y, 0});
            o->AddComponent<engine::BoxCollider2D>()->SetSize({2 * w.half.x, 2 * w.half.y});
        }
        for (int i = 0; i < kBodies; ++i) {
            engine::SceneObject* o = engine::SceneObject::Create("box" + std::to_string(i));
            const b2Vec2 p = Start(i);
            o->GetTransform()->SetPosition({p.x, p.y, 0});
            o->AddComponent<engine::BoxCollider2D>()->SetSize({kBox, kBox});
            o->AddComponent<engine::RigidBody2D>();
        }
    }
    ~EngineWorld() {
        engine.reset();
        engine::PhysicsWorld2D::Reset();
    }
};

struct RawWorld {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies;
    std::vector<b2Transform> poses;

    RawWorld() {
        world.SetAllowSleeping(false);
        for (const Wall& w : kWalls) {
            b2BodyDef def;
            def.position = w.centre;
            b2PolygonShape shape;
            shape.SetAsBox(w.half.x, w.half.y);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = kFriction;
            world.CreateBody(&def)->CreateFixture(&fd);
        }
        for (int i = 0; i < kBodies; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = Start(i);
            def.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&def);
            b2PolygonShape shape;
            shape.SetAsBox(kBox / 2, kBox / 2);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = kFriction;
            fd.density = 1;
            b->CreateFixture(&fd);
            b2MassData md;
            b->GetMassData(&md);
            md.mass = 1;
            md.I = (kBox * kBox) / 6.f;  // a unit mass spread over the box
            b->SetMassData(&md);
            bodies.push_back(b);
        }
        poses.resize(bodies.size());
    }
};

// Timed seconds per fixed step, in microseconds (an inverted rate of millionths of steps).
benchmark::Counter StepMicroseconds(const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * kSteps / 1e6,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EngineSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<EngineWorld>();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) w->world->Step(kDt);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_step"] = StepMicroseconds(state);
}

void RawBox2DSteps(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<RawWorld>();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) {
            w->world.Step(kDt, 8, 3);
            for (std::size_t i = 0; i < w->bodies.size(); ++i) w->poses[i] = w->bodies[i]->GetTransform();
            benchmark::DoNotOptimize(w->poses.data());
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_step"] = StepMicroseconds(state);
}

BENCHMARK(EngineSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawBox2DSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(argc, argv,
                                {{"physics: 500 bodies with contacts, 1,000 fixed steps, engine vs raw Box2D",
                                  "EngineSteps",
                                  {"RawBox2DSteps"},
                                  1.15}});
}
