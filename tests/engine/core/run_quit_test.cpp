// A paced loop on the real clock ends as soon as a frame asked to quit: the time left until the
// next frame (a whole second here) is not waited out.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace {

class Quitter : public engine::Component {
public:
    int updates = 0;
    void Update() override {
        ++updates;
        engine::Engine::Get().Quit(7);
    }
};

TEST(EngineRun, AQuitDuringAFrameEndsThePacedLoopWithoutWaitingForTheNextFrame) {
    engine::Engine engine(engine::EngineOptions{engine::ClockMode::Real, 1.0 / 60, 1});
    auto* quitter = engine::SceneObject::Create("quitter")->AddComponent<Quitter>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Run(), 7);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(quitter->updates, 1);
    EXPECT_LT(seconds, 0.5) << "the loop slept towards the next frame after the quit";
}

}  // namespace
