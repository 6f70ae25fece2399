// The frame loop: the clock, the order of one frame, running and quitting. What each step does
// lives beside it: component lifecycle and destroys in engine_objects.cpp, routines and timers
// in engine_routines.cpp, scene loading in engine_scenes.cpp.
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/hook_guard.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// Set by the constructor and cleared by the destructor, so it is non-null exactly while an engine
// exists.
Engine* gCurrent = nullptr;
constexpr float kMaxDeltaTime = 1.f / 3.f;  // a long stall counts as a third of a second
// With the default step of 0.02 s and a time scale of 1, eight steps cover 0.16 s. A frame capped
// at a third of a second would want 16, so it runs 8 and RunFixedSteps drops the rest.
constexpr int kMaxFixedStepsPerFrame = 8;

// The steady clock does not go backwards, so the difference of two readings cannot be negative. A
// single reading has no meaning by itself.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Engine::Engine(EngineOptions options) : options_(options), targetFrameRate_(options.targetFrameRate) {
    // Throwing before gCurrent is assigned leaves the first engine registered, because a
    // constructor that throws does not run its own destructor.
    if (gCurrent) throw std::logic_error("only one engine may exist at a time");
    gCurrent = this;
    // Held outside loaded_, so whatever walks every scene has to visit it separately, as
    // ForEachObject and Shutdown do.
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->loaded_ = true;
    loaded_.push_back(std::make_unique<Scene>("Untitled", -1));
    active_ = loaded_.back().get();
    active_->loaded_ = true;
    // The first real-clock step is measured from here.
    lastRealTick_ = SteadySeconds();
}

Engine::~Engine() {
    // Must run while gCurrent is still set: the quit callbacks may call Get or the free Destroy,
    // which throw without an engine.
    Shutdown();
    MainThreadQueue::Shared().Clear();
    gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

Engine& Engine::Get() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

// ---------------------------------------------------------------------------------------------
// Frames

void Engine::AdvanceClock() {
    double step;
    if (options_.clock == ClockMode::Simulated) {
        step = options_.simulatedStep;
    } else {
        const double now = SteadySeconds();
        step = now - lastRealTick_;
        lastRealTick_ = now;
    }
    if (frameCount_ == 0 && options_.clock == ClockMode::Real) step = std::min(step, options_.simulatedStep);
    // Real time takes the whole step, game time the capped and scaled one. A 2 s stall at time
    // scale 0.5 adds 2 s to realTime_ but about 0.167 s to gameTime_.
    realTime_ += step;
    unscaledDelta_ = static_cast<float>(std::min<double>(step, kMaxDeltaTime));
    deltaTime_ = unscaledDelta_ * timeScale_;
    gameTime_ += deltaTime_;
}

void Engine::Frame() {
    ++frameCount_;
    AdvanceClock();
    idleFor_ = -1;
    // Read before the queue is drained, so that Run can hand WaitForWake a count from before this
    // frame's work.
    frameWakes_ = MainThreadQueue::Shared().WakeCount();

    MainThreadQueue::Shared().Drain();
    RunPhase(Phase::Input);

    RunFixedSteps();

    // Needed although each fixed step also runs starts: a frame may have no fixed step, and
    // components activated during the steps must still get Start before their first Update.
    RunStarts();
    RunHook(kUpdate);

    ResumeRoutines(false);
    RunTimers();

    RunHook(kLateUpdate);

    FinishSceneLoads();

    RunPhase(Phase::Render);
    RunPhase(Phase::GuiBegin);
    RunHook(kGui);
    RunPhase(Phase::GuiEnd);

    RunDeferredDestroys();
    RunPhase(Phase::EndOfFrame);
}

void Engine::RunFixedSteps() {
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    // The small tolerance lets a sum that rounding left just short of a step still count. At 60
    // frames a second each frame adds about 0.0167 s, so the first frame runs no step and six
    // frames run five. At time scale 0 nothing accumulates.
    while (fixedAccumulator_ + 1e-9 >= fixedDelta_ && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= fixedDelta_;
        ++steps;
        ++fixedStepCount_;
        // Makes DeltaTime() return the fixed step to everything called inside the loop, Start and
        // routines included.
        inFixedStep_ = true;
        RunStarts();
        RunHook(kFixedUpdate);
        ResumeRoutines(true);
        RunPhase(Phase::FixedStep);
        inFixedStep_ = false;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;  // drop what a stall left over
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i) Frame();
}

// At least one frame runs when maxFrames is positive. The condition is tested before the quit
// flag, so a frame that both meets it and quits returns true; a quit alone returns false.
bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        Frame();
        if (done()) return true;
        if (quitRequested_) return false;
    }
    return false;
}

int Engine::Run(int maxFrames) {
    int frames = 0;
    double next = SteadySeconds();
    while (!quitRequested_ && (maxFrames <= 0 || frames < maxFrames)) {
        Frame();
        ++frames;
        if (quitRequested_) break;  // a quit asked for during the frame does not wait for the next one's time
        if (options_.clock == ClockMode::Real && targetFrameRate_ > 0) {
            // The deadline advances by exact frame lengths instead of from the time of waking, so
            // late wake-ups do not add up. A lag of up to 0.25 s is made good by frames that do
            // not sleep.
            next += 1.0 / targetFrameRate_;
            const double now = SteadySeconds();
            if (next > now) {
                std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
            } else if (now - next > 0.25) {
                next = now;  // fell behind: do not try to catch up
            }
        } else if (options_.clock == ClockMode::Real && idleFor_ > 0 && !quitRequested_ &&
                   (maxFrames <= 0 || frames < maxFrames)) {
            MainThreadQueue::Shared().WaitForWake(frameWakes_, idleFor_);
        }
    }
    return quitCode_;
}

void Engine::IdleUntilWoken(double maxSeconds) {
    if (maxSeconds <= 0) return;
    // A negative value means nothing was asked yet and must not enter the minimum, or it would win
    // each time. Requests of 0.5 and then 0.1 leave 0.1.
    idleFor_ = idleFor_ < 0 ? maxSeconds : std::min(idleFor_, maxSeconds);
}

void Engine::Quit(int code) {
    // The first call decides the code: Quit(2) followed by Quit(0) makes Run return 2.
    if (!quitRequested_) quitCode_ = code;
    quitRequested_ = true;
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // Set before any callback, so a Shutdown called from one, or later by the destructor, returns
    // at once.
    shutDown_ = true;
    shuttingDown_ = true;
    // References are collected first because a callback may destroy objects or change the trees
    // being walked. A component destroyed meanwhile reads as null below, and live_ is tested just
    // before its call.
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject* o) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    });
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->live_)
            detail::GuardHook(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
    for (auto& scene : loaded_) UnloadScene(scene.get());
    UnloadScene(persistent_.get());
    loaded_.clear();
    active_ = nullptr;
    for (auto& r : routines_) {
        // Destroying a coroutine that is not suspended is undefined behaviour, so a routine that
        // is still running is not destroyed here.
        if (r->handle && !r->running) r->handle.destroy();
        r->handle = {};
    }
    routines_.clear();
    timers_.clear();
    destroyQueue_.clear();
    delayedDestroys_.clear();
}

void Engine::RunPhase(Phase phase) { phases_[static_cast<int>(phase)].Raise(); }

ListenerId Engine::AddPhaseHook(Phase phase, std::function<void()> hook) {
    return phases_[static_cast<int>(phase)].Add(std::move(hook));
}

void Engine::RemovePhaseHook(Phase phase, ListenerId id) { phases_[static_cast<int>(phase)].Remove(id); }

void Engine::SetFocus(bool focused) {
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject* o) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    });
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->live_)
            detail::GuardHook(c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    }
}

// Only tells the components. The clock and the frame loop go on, so game time still advances
// unless the time scale is 0.
void Engine::SetPaused(bool paused) {
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject* o) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    });
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->live_)
            detail::GuardHook(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

namespace {

template <void (Component::*Method)()>
void CallEach(std::vector<Component*>& list, std::size_t n, const char* hookName) {
    // By index over the length at the start: a component added during the walk waits for the
    // next one, and the vector may grow (and move) under a call, so its data is re-read.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // LeaveList empties a slot instead of removing it, so a component that left during the
        // walk shows up here as null.
        if (!c) continue;
        try {
            (c->*Method)();
        } catch (const std::exception& e) {
            Log::Exception(DemangledTypeName(typeid(*c)) + "." + hookName + ": " + e.what());
        }
    }
}

}  // namespace

void Engine::RunHook(int hook) {
    auto& list = lists_[hook];
    // A count and not a flag, because a hook may start the same walk again. While it is above zero
    // LeaveList does not compact, which keeps every index of the walk valid; the outermost walk
    // compacts at the end.
    ++iterating_[hook];
    const std::size_t n = list.size();
    switch (hook) {
        case kUpdate: CallEach<&Component::Update>(list, n, "Update"); break;
        case kLateUpdate: CallEach<&Component::LateUpdate>(list, n, "LateUpdate"); break;
        case kFixedUpdate: CallEach<&Component::FixedUpdate>(list, n, "FixedUpdate"); break;
        default: CallEach<&Component::OnGUI>(list, n, "OnGUI"); break;
    }
    if (--iterating_[hook] == 0 && listHoles_[hook] > 0) CompactList(hook);
}

void Engine::RunStarts() {
    while (!startQueue_.empty()) {
        std::vector<Ref<Component>> batch;
        // Start may activate more components, which append to startQueue_. Swapping keeps this
        // loop's vector unchanged, and the outer loop starts the newcomers in the same pass.
        batch.swap(startQueue_);
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared even when Start is skipped below, so a component disabled before its Start
            // can be queued again by its next activation.
            c->startQueued_ = false;
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            detail::GuardHook(c, "Start", [c] { c->Start(); });
        }
    }
}

}  // namespace engine
