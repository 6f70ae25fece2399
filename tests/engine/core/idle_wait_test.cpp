// An unpaced loop on the real clock waits between frames while a component says it only waits
// for other threads, and those threads wake it. The requested waits are far longer than any
// test may take: a wake that was lost would show as a test that does not finish in time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene_object.h"

namespace {

constexpr double kLongIdle = 600;  // seconds

class Idler : public engine::Component {
public:
    std::function<void()> during;  // run in each Update, after the request
    int updates = 0;
    void Update() override {
        ++updates;
        engine::Engine::Get().IdleUntilWoken(kLongIdle);
        if (during) during();
    }
};

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(IdleUntilWoken, AWakeFromAnotherThreadEndsTheWaitAndNoneIsLost) {
    engine::Engine engine(engine::EngineOptions{engine::ClockMode::Real, 1.0 / 60, 0});
    auto* idler = engine::SceneObject::Create("idler")->AddComponent<Idler>();
    std::atomic<int> jobs{0};
    std::thread waker;
    idler->during = [&] {
        if (idler->updates == 1) {
            // During the frame, before the wait: that wake still counts.
            std::thread([] { engine::MainThreadQueue::Shared().Wake(); }).join();
        } else if (idler->updates == 2) {
            // While the main thread waits: a posted job wakes it, and runs in the next frame.
            waker = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                engine::MainThreadQueue::Shared().Post([&] { ++jobs; });
            });
        }
    };
    const double seconds = SecondsOf([&] { engine.Run(3); });
    waker.join();
    EXPECT_EQ(idler->updates, 3);
    EXPECT_EQ(jobs.load(), 1);
    EXPECT_LT(seconds, kLongIdle / 10) << "a wake was lost";
}

TEST(IdleUntilWoken, PacedAndSimulatedLoopsDoNotWait) {
    for (const engine::EngineOptions options : {engine::EngineOptions{engine::ClockMode::Simulated, 1.0 / 60, 0},
                                                engine::EngineOptions{engine::ClockMode::Real, 1.0 / 60, 1000}}) {
        engine::Engine engine(options);
        auto* idler = engine::SceneObject::Create("idler")->AddComponent<Idler>();
        const double seconds = SecondsOf([&] { engine.Run(5); });
        EXPECT_EQ(idler->updates, 5);
        EXPECT_LT(seconds, kLongIdle / 10);
    }
}

}  // namespace
