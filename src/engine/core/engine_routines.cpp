// Routines (coroutines started on a component) and named timers, including delayed destroys.
#include <algorithm>
#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/hook_guard.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// Bounds the catch-up of one timer in a single RunTimers call. With an interval of 0.001 and a
// frame of 0.5 s about 500 fires are due: 100 run now, and since next moved on by only 100
// intervals, the rest stay due for later frames.
constexpr int kMaxTimerFiresPerFrame = 100;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine, std::string name) {
    if (!routine) return {};
    // The order matters: owner and owner_ are tested for null before anything is read through
    // them. A refused start returns an empty handle.
    if (!owner || !owner->Alive() || !owner->owner_ || !owner->owner_->activeInHierarchy_ || owner->DestroyPending()) {
        Log::Error("Routine '" + name + "' couldn't be started because the object '" +
                   (owner && owner->owner_ ? owner->owner_->Name() : std::string("?")) + "' is inactive");
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++lastRoutineId_;
    entry->owner = owner;
    entry->ownerLife = owner->LifeToken();
    entry->name = std::move(name);
    // From here the entry owns the coroutine frame; Resume destroys it when the routine ends,
    // CompactRoutines when it was stopped while suspended.
    entry->handle = routine.Release();
    // The body may start further routines and make routines_ reallocate. The entry sits behind a
    // unique_ptr, so this pointer stays good when the vector moves.
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    const RoutineHandle handle{e->id};
    Resume(*e);  // runs the body up to its first wait
    return handle;
}

void Engine::Resume(RoutineEntry& e) {
    // While this is set CompactRoutines leaves the entry alone. A routine that stops itself is
    // therefore only marked, and its frame is destroyed below, once control has come back out of
    // it.
    e.running = true;
    e.handle.resume();
    e.running = false;
    auto& promise = e.handle.promise();
    if (promise.error) {
        try {
            // The promise holds the exception that ended the body; rethrowing it is the way to
            // reach its message. It goes no further than the log, so the other routines carry on.
            std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
            Log::Exception("Routine '" + e.name + "' failed: " + ex.what());
        } catch (...) {
            Log::Exception("Routine '" + e.name + "' failed");
        }
        e.stopped = true;
    }
    if (e.handle.done()) e.stopped = true;
    // ResumeRoutines asks for a strictly later count: a routine that suspends in frame 10 can go
    // on in frame 11 at the earliest, even if another pass runs in frame 10.
    e.suspendFrame = frameCount_;
    e.suspendStep = fixedStepCount_;
    if (e.stopped) {
        e.handle.destroy();
        e.handle = {};
    }
}

void Engine::ResumeRoutines(bool fixedStep) {
    // Resumed code may stop routines or start new ones. The raised pass count holds off compaction
    // so indices stay valid, and entries added during the pass lie beyond n, having already run to
    // their first wait in StartRoutine.
    ++routinePasses_;
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped || !e.handle) continue;
        // The shared life token is read instead of the owner pointer, which may dangle by now.
        if (!e.ownerLife->alive) {
            e.stopped = true;
            continue;
        }
        WaitState& w = e.handle.promise().wait;
        bool ready = false;
        if (fixedStep) {
            ready = w.kind == WaitKind::FixedStep && fixedStepCount_ > e.suspendStep;
        } else if (frameCount_ > e.suspendFrame) {
            switch (w.kind) {
                case WaitKind::None:
                case WaitKind::NextFrame: ready = true; break;
                // The small tolerance keeps rounding in the summed time from putting off a wait by
                // a whole frame.
                case WaitKind::Seconds: ready = gameTime_ + 1e-9 >= w.until; break;
                case WaitKind::RealSeconds: ready = realTime_ + 1e-9 >= w.until; break;
                case WaitKind::Until: {
                    try {
                        // An empty predicate counts as satisfied. One that throws ends the
                        // routine, as a failure in the body does.
                        ready = !w.predicate || w.predicate();
                    } catch (const std::exception& ex) {
                        Log::Exception("Routine '" + e.name + "' wait failed: " + ex.what());
                        e.stopped = true;
                    }
                    break;
                }
                case WaitKind::FixedStep: break;
            }
        }
        // stopped is tested again because the predicate may have failed or stopped its own
        // routine.
        if (ready && !e.stopped) Resume(e);
    }
    --routinePasses_;
    CompactRoutines();
}

void Engine::CompactRoutines() {
    if (routinePasses_ > 0) return;
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->stopped) return false;
        if (e->running) return false;
        // Only a routine stopped while suspended still has a handle here; Resume clears it for
        // those that ended there.
        if (e->handle) e->handle.destroy();
        return true;
    });
}

void Engine::StopRoutine(RoutineHandle handle) {
    for (auto& e : routines_) {
        if (e->id == handle.id) e->stopped = true;
    }
    CompactRoutines();
}

// Without byName the name is ignored and all of the owner's routines stop.
void Engine::StopRoutines(Component* owner, std::string_view name, bool byName) {
    bool any = false;
    for (auto& e : routines_) {
        if (e->owner == owner && (!byName || e->name == name) && !e->stopped) {
            e->stopped = true;
            any = true;
        }
    }
    if (any) CompactRoutines();
}

// ---------------------------------------------------------------------------------------------
// Timers and delayed destroys

void Engine::AddTimer(Component* owner, std::string name, float delay, float interval, std::function<void()> fn) {
    if (!owner || !owner->Alive() || !fn) return;
    auto t = std::make_unique<TimerEntry>();
    t->owner = owner;
    t->ownerLife = owner->LifeToken();
    t->name = std::move(name);
    // A negative delay counts as zero, so the timer is due at the next RunTimers.
    t->next = gameTime_ + std::max(0.f, delay);
    t->interval = interval;
    t->fn = std::move(fn);
    timers_.push_back(std::move(t));
}

void Engine::CancelTimers(Component* owner, std::string_view name, bool byName) {
    for (auto& t : timers_) {
        // Only marks the entry; RunTimers erases it after its loop, so a callback may cancel
        // timers while that loop walks the list.
        if (t->owner == owner && (!byName || t->name == name)) t->cancelled = true;
    }
}

bool Engine::HasTimer(const Component* owner, std::string_view name) const {
    for (const auto& t : timers_) {
        if (t->owner == owner && t->name == name && !t->cancelled && t->ownerLife->alive) return true;
    }
    return false;
}

void Engine::RunTimers() {
    // Timers added by callbacks lie beyond n and wait for the next call.
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        TimerEntry* t = timers_[i].get();
        for (int fired = 0; fired < kMaxTimerFiresPerFrame; ++fired) {
            // Catch-up by example: with next 1.0, interval 0.1 and game time 1.25 the timer fires
            // for 1.0, 1.1 and 1.2, then stops with next at 1.3.
            if (t->cancelled || !t->ownerLife->alive || gameTime_ + 1e-9 < t->next) break;
            if (t->interval < 0) {
                // A negative interval means a single shot. Marking it before the callback runs
                // makes HasTimer already answer false inside it, unless the callback has added a
                // new timer of that name.
                t->cancelled = true;
            } else {
                // A non-positive interval repeats once per frame.
                t->next = t->interval > 0 ? t->next + t->interval : gameTime_ + 1e-6;
            }
            Component* owner = t->owner;
            auto fn = t->fn;  // the callback may cancel (and so release) its own timer
            detail::GuardHook(owner, "timer", [&] { fn(); });
        }
    }
    std::erase_if(timers_, [](const auto& t) { return t->cancelled || !t->ownerLife->alive; });

    if (!delayedDestroys_.empty()) {
        std::vector<DelayedDestroy> due;
        std::erase_if(delayedDestroys_, [&](DelayedDestroy& d) {
            if (!d.target) return true;
            if (gameTime_ + 1e-9 < d.at) return false;
            due.push_back(d);
            return true;
        });
        // Destroys run after the erase has finished, so a delayed destroy they might add can't
        // disturb the list while it is being compacted.
        for (auto& d : due) Destroy(d.target.Get());
    }
}

}  // namespace engine
