#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_name.h"
#include "engine/log/log.h"

namespace engine {
namespace {

Engine* gCurrent = nullptr;
constexpr float kMaxDeltaTime = 1.f / 3.f;  // a long stall counts as a third of a second
constexpr int kMaxFixedStepsPerFrame = 8;
constexpr int kMaxTimerFiresPerFrame = 100;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Engine::Engine(EngineOptions options) : options_(options), targetFrameRate_(options.targetFrameRate) {
    if (gCurrent) throw std::logic_error("only one engine may exist at a time");
    gCurrent = this;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->loaded_ = true;
    loaded_.push_back(std::make_unique<Scene>("Untitled", -1));
    active_ = loaded_.back().get();
    active_->loaded_ = true;
    lastRealTick_ = SteadySeconds();
}

Engine::~Engine() {
    Shutdown();
    MainThreadQueue::Shared().Clear();
    gCurrent = nullptr;
}

Engine* Engine::Current() { return gCurrent; }

Engine& Engine::Get() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

template <typename Fn>
void Engine::Guard(Component* c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(DemangledTypeName(typeid(*c)) + "." + hook + ": " + e.what());
    } catch (...) {
        Log::Exception(DemangledTypeName(typeid(*c)) + "." + hook + ": unknown exception");
    }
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
    realTime_ += step;
    unscaledDelta_ = static_cast<float>(std::min<double>(step, kMaxDeltaTime));
    deltaTime_ = unscaledDelta_ * timeScale_;
    gameTime_ += deltaTime_;
}

void Engine::Frame() {
    ++frameCount_;
    AdvanceClock();

    MainThreadQueue::Shared().Drain();
    RunPhase(Phase::Input);

    RunFixedSteps();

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
    while (fixedAccumulator_ + 1e-9 >= fixedDelta_ && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= fixedDelta_;
        ++steps;
        ++fixedStepCount_;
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
        if (options_.clock == ClockMode::Real && targetFrameRate_ > 0) {
            next += 1.0 / targetFrameRate_;
            const double now = SteadySeconds();
            if (next > now) {
                std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
            } else if (now - next > 0.25) {
                next = now;  // fell behind: do not try to catch up
            }
        }
    }
    return quitCode_;
}

void Engine::Quit(int code) {
    if (!quitRequested_) quitCode_ = code;
    quitRequested_ = true;
}

void Engine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    shuttingDown_ = true;
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject* o) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    });
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->live_) Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
    for (auto& scene : loaded_) UnloadScene(scene.get());
    UnloadScene(persistent_.get());
    loaded_.clear();
    active_ = nullptr;
    for (auto& r : routines_) {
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
        if (Component* c = ref.Get(); c && c->live_) Guard(c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    }
}

void Engine::SetPaused(bool paused) {
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject* o) {
        for (const auto& c : o->components_) all.emplace_back(c.get());
    });
    for (auto& ref : all) {
        if (Component* c = ref.Get(); c && c->live_) Guard(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

// ---------------------------------------------------------------------------------------------
// Component lists. A list is walked by index over the length it had when the walk began;
// removal leaves an empty slot that is compacted after the walk.

void Engine::Enlist(Component* c) {
    auto [it, fresh] = absentHooks_.try_emplace(std::type_index(typeid(*c)), 0);
    const unsigned char absent = it->second | c->absentHooks_;
    for (int h = 0; h < kHookCount; ++h) {
        if (absent & (1u << h)) continue;
        c->slots_[h] = static_cast<int>(lists_[h].size());
        lists_[h].push_back(c);
    }
}

void Engine::Delist(Component* c) {
    for (int h = 0; h < kHookCount; ++h) {
        const int slot = c->slots_[h];
        if (slot < 0) continue;
        lists_[h][slot] = nullptr;
        c->slots_[h] = -1;
        listDirty_[h] = true;
    }
}

void Engine::DropHook(Component* c, int hook) {
    c->absentHooks_ |= static_cast<unsigned char>(1u << hook);
    absentHooks_[std::type_index(typeid(*c))] |= static_cast<unsigned char>(1u << hook);
    const int slot = c->slots_[hook];
    if (slot >= 0) {
        lists_[hook][slot] = nullptr;
        c->slots_[hook] = -1;
        listDirty_[hook] = true;
    }
}

namespace {

template <void (Component::*Method)()>
void CallEach(std::vector<Component*>& list, std::size_t n, const char* hookName) {
    // By index over the length at the start: a component added during the walk waits for the
    // next one, and the vector may grow (and move) under a call, so its data is re-read.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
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
    ++iterating_[hook];
    const std::size_t n = list.size();
    switch (hook) {
        case kUpdate: CallEach<&Component::Update>(list, n, "Update"); break;
        case kLateUpdate: CallEach<&Component::LateUpdate>(list, n, "LateUpdate"); break;
        case kFixedUpdate: CallEach<&Component::FixedUpdate>(list, n, "FixedUpdate"); break;
        default: CallEach<&Component::OnGUI>(list, n, "OnGUI"); break;
    }
    if (--iterating_[hook] == 0 && listDirty_[hook]) {
        std::size_t out = 0;
        for (Component* c : list) {
            if (!c) continue;
            c->slots_[hook] = static_cast<int>(out);
            list[out++] = c;
        }
        list.resize(out);
        listDirty_[hook] = false;
    }
}

void Engine::RunStarts() {
    while (!startQueue_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(startQueue_);
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            c->startQueued_ = false;
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            Guard(c, "Start", [c] { c->Start(); });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Engine::OnComponentAttached(Component* c) {
    if (c->owner_->activeInHierarchy_) ActivateComponent(c);
}

void Engine::ActivateComponent(Component* c) {
    SceneObject* o = c->owner_;
    if (!c->awoken_) {
        c->awoken_ = true;
        Guard(c, "Awake", [c] { c->Awake(); });
    }
    if (!c->Alive() || c->DestroyPending() || !o->activeInHierarchy_) return;
    if (!c->enabled_ || c->live_ || !c->IsBehaviour()) return;
    c->live_ = true;
    Enlist(c);
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
    if (c->live_ && !c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.emplace_back(c);
    }
}

void Engine::DeactivateComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    Delist(c);
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

void Engine::OnComponentEnabledChanged(Component* c) {
    if (!c->owner_ || !c->owner_->activeInHierarchy_ || c->DestroyPending()) return;
    if (c->enabled_) {
        ActivateComponent(c);
    } else {
        DeactivateComponent(c);
    }
}

void Engine::RefreshActive(SceneObject* o) {
    const bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : true;
    const bool should = o->activeSelf_ && parentActive && !o->DestroyPending();
    if (should == o->activeInHierarchy_) return;
    o->activeInHierarchy_ = should;
    // Components may be added or the object toggled from inside a hook: walk by index and
    // re-check the object's state before each call.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (!c->Alive() || c->DestroyPending()) continue;
        if (should) {
            if (!o->activeInHierarchy_) break;
            ActivateComponent(c);
        } else {
            if (o->activeInHierarchy_) break;
            StopRoutines(c, {}, false);
            DeactivateComponent(c);
        }
    }
    for (std::size_t i = 0; i < o->children_.size(); ++i) RefreshActive(o->children_[i].get());
}

void Engine::Destroy(Object* target, float delay) {
    if (!target || !target->Alive()) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<Object>(target), gameTime_ + delay});
        return;
    }
    if (target->destroyPending_) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroying a Transform is not allowed; destroy its scene object instead");
        return;
    }
    target->destroyPending_ = true;
    destroyQueue_.emplace_back(target);
}

void Engine::DestroyImmediate(Object* target) {
    if (!target || !target->Alive()) return;
    if (auto* o = dynamic_cast<SceneObject*>(target)) {
        DestroyObjectNow(o);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its scene object instead");
            return;
        }
        DestroyComponentNow(c);
    }
}

void Engine::RunDeferredDestroys() {
    // OnDestroy may destroy more; those go in the same pass.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(destroyQueue_);
        for (auto& ref : batch) {
            Object* t = ref.Get();
            if (!t) continue;
            if (auto* o = dynamic_cast<SceneObject*>(t)) {
                DestroyObjectNow(o);
            } else if (auto* c = dynamic_cast<Component*>(t)) {
                DestroyComponentNow(c);
            }
        }
    }
}

void Engine::DestroyComponentNow(Component* c) {
    c->destroyPending_ = true;
    StopRoutines(c, {}, false);
    DeactivateComponent(c);
    if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    CancelTimers(c, {}, false);
    SceneObject* o = c->owner_;
    auto& list = o->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Engine::DeactivateForDestroy(SceneObject* o) {
    o->destroyPending_ = true;
    const bool wasActive = o->activeInHierarchy_;
    o->activeInHierarchy_ = false;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        StopRoutines(c, {}, false);
        if (wasActive) DeactivateComponent(c);
    }
    for (std::size_t i = 0; i < o->children_.size(); ++i) DeactivateForDestroy(o->children_[i].get());
}

void Engine::DestroyObjectNow(SceneObject* o) {
    if (!o->Alive()) return;
    DeactivateForDestroy(o);
    // OnDestroy for the whole subtree, parent first, while every object is still in memory.
    std::vector<Ref<Component>> dying;
    o->Walk([&](SceneObject* n) {
        for (const auto& c : n->components_) dying.emplace_back(c.get());
    });
    for (auto& ref : dying) {
        Component* c = ref.Get();
        if (!c) continue;
        c->destroyPending_ = true;
        if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
        CancelTimers(c, {}, false);
        StopRoutines(c, {}, false);
    }
    if (!o->Alive()) return;
    auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
    if (it != list.end()) list.erase(it);  // frees the subtree
}

void Engine::DontDestroyOnLoad(SceneObject* o) {
    if (!o || !o->Alive()) return;
    if (o->parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + o->Name() + "'");
        return;
    }
    if (o->scene_ == persistent_.get()) return;
    auto& from = o->scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [o](const auto& p) { return p.get() == o; });
    auto owned = std::move(*it);
    from.erase(it);
    persistent_->roots_.push_back(std::move(owned));
    Scene* kept = persistent_.get();
    o->Walk([kept](SceneObject* n) { n->scene_ = kept; });
}

void Engine::ForEachObject(const std::function<void(SceneObject*)>& fn) const {
    auto visit = [&](const Scene* s) {
        if (!s) return;
        for (std::size_t i = 0; i < s->roots_.size(); ++i) s->roots_[i]->Walk(fn);
    };
    for (const auto& s : loaded_) visit(s.get());
    visit(persistent_.get());
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine, std::string name) {
    if (!routine) return {};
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
    entry->handle = routine.Release();
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    const RoutineHandle handle{e->id};
    Resume(*e);  // runs the body up to its first wait
    return handle;
}

void Engine::Resume(RoutineEntry& e) {
    e.running = true;
    e.handle.resume();
    e.running = false;
    auto& promise = e.handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& ex) {
            Log::Exception("Routine '" + e.name + "' failed: " + ex.what());
        } catch (...) {
            Log::Exception("Routine '" + e.name + "' failed");
        }
        e.stopped = true;
    }
    if (e.handle.done()) e.stopped = true;
    e.suspendFrame = frameCount_;
    e.suspendStep = fixedStepCount_;
    if (e.stopped) {
        e.handle.destroy();
        e.handle = {};
    }
}

void Engine::ResumeRoutines(bool fixedStep) {
    ++routinePasses_;
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped || !e.handle) continue;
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
                case WaitKind::Seconds: ready = gameTime_ + 1e-9 >= w.until; break;
                case WaitKind::RealSeconds: ready = realTime_ + 1e-9 >= w.until; break;
                case WaitKind::Until: {
                    try {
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
    t->next = gameTime_ + std::max(0.f, delay);
    t->interval = interval;
    t->fn = std::move(fn);
    timers_.push_back(std::move(t));
}

void Engine::CancelTimers(Component* owner, std::string_view name, bool byName) {
    for (auto& t : timers_) {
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
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        TimerEntry* t = timers_[i].get();
        for (int fired = 0; fired < kMaxTimerFiresPerFrame; ++fired) {
            if (t->cancelled || !t->ownerLife->alive || gameTime_ + 1e-9 < t->next) break;
            if (t->interval < 0) {
                t->cancelled = true;
            } else {
                // A non-positive interval repeats once per frame.
                t->next = t->interval > 0 ? t->next + t->interval : gameTime_ + 1e-6;
            }
            Component* owner = t->owner;
            auto fn = t->fn;  // the callback may cancel (and so release) its own timer
            Guard(owner, "timer", [&] { fn(); });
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
        for (auto& d : due) Destroy(d.target.Get());
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

int Engine::RegisterScene(std::string name, SceneBuilder builder, int buildIndex) {
    if (buildIndex < 0) buildIndex = static_cast<int>(registered_.size());
    for (auto& e : registered_) {
        if (e.name == name) {
            e.builder = std::move(builder);
            e.buildIndex = buildIndex;
            return buildIndex;
        }
    }
    registered_.push_back({std::move(name), buildIndex, std::move(builder)});
    return buildIndex;
}

void Engine::AddSceneResolver(std::function<SceneBuilder(std::string_view)> resolver) {
    resolvers_.push_back(std::move(resolver));
}

const Engine::SceneEntry* Engine::FindScene(std::string_view name) const {
    for (const auto& e : registered_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    if (const SceneEntry* e = FindScene(name)) {
        pendingLoads_.push_back({e->name, e->builder, e->buildIndex, mode, op});
        return op;
    }
    for (const auto& resolve : resolvers_) {
        if (SceneBuilder b = resolve(name)) {
            pendingLoads_.push_back({std::string(name), std::move(b), -1, mode, op});
            return op;
        }
    }
    Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
    return nullptr;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    for (const auto& e : registered_) {
        if (e.buildIndex == buildIndex) return LoadSceneAsync(e.name, mode);
    }
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded because it is not registered");
    return nullptr;
}

bool Engine::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    if (!op) return false;
    PendingLoad load = std::move(pendingLoads_.back());
    pendingLoads_.pop_back();
    CompleteLoad(load);
    return true;
}

std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : loaded_) out.push_back(s.get());
    return out;
}

void Engine::UnloadScene(Scene* scene) {
    // Roots go last-first so that each destroy leaves the earlier indices in place.
    while (!scene->roots_.empty()) {
        SceneObject* root = scene->roots_.back().get();
        DestroyObjectNow(root);
        if (!scene->roots_.empty() && scene->roots_.back().get() == root) scene->roots_.pop_back();
    }
    scene->loaded_ = false;
}

void Engine::FinishSceneLoads() {
    while (!pendingLoads_.empty()) {
        PendingLoad load = std::move(pendingLoads_.front());
        pendingLoads_.erase(pendingLoads_.begin());
        CompleteLoad(load);
    }
}

void Engine::CompleteLoad(PendingLoad& load) {
    if (load.mode == LoadSceneMode::Single) {
        // Hooks of dying objects may look at the scene list: keep the scenes until all are gone.
        for (auto& s : loaded_) UnloadScene(s.get());
        loaded_.clear();
    }
    loaded_.push_back(std::make_unique<Scene>(load.name, load.buildIndex));
    Scene* scene = loaded_.back().get();
    scene->loaded_ = true;
    if (load.mode == LoadSceneMode::Single || !active_) active_ = scene;
    Scene* previous = active_;
    active_ = scene;  // the builder's objects land in the new scene
    try {
        if (load.builder) load.builder(*scene);
    } catch (const std::exception& e) {
        Log::Exception("Building scene '" + load.name + "' failed: " + e.what());
    }
    if (load.mode == LoadSceneMode::Additive) active_ = previous;
    sceneLoaded_.Raise(*scene, load.mode);
    if (load.op) load.op->Finish();
}

// ---------------------------------------------------------------------------------------------

void Destroy(Object* target, float delay) { Engine::Get().Destroy(target, delay); }
void DestroyImmediate(Object* target) { Engine::Get().DestroyImmediate(target); }
void DontDestroyOnLoad(SceneObject* object) { Engine::Get().DontDestroyOnLoad(object); }

}  // namespace engine
