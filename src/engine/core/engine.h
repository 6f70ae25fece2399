#pragma once
// The engine: the loaded scenes, the frame loop and the clock.
//
// Frame order, each frame:
//   1. work posted to the main-thread queue; the Input phase hooks
//   2. fixed steps, one per 0.02 s of game time accumulated: Start of new components,
//      FixedUpdate, routines waiting for a fixed step, the FixedStep phase hooks (physics
//      step and contact callbacks)
//   3. Start of new components, then Update
//   4. routines, then repeating timers and delayed destroys
//   5. LateUpdate
//   6. finished scene loads, each followed by the scene-loaded event
//   7. the Render phase hooks, then the GUI pass (GuiBegin hooks, OnGUI, GuiEnd hooks)
//   8. deferred destroys, then the EndOfFrame hooks
//
// Adding a component to an active object, or activating an object, runs Awake and then
// OnEnable at once, inside the call; on an inactive object they wait for its first
// activation. Activation runs a parent's components before its children's. Destroy is
// deferred to the end of the frame: the components get OnDisable (if enabled) and then
// OnDestroy (if awake), children after their parent, and references read empty afterwards.
// An exception escaping a hook is logged and the frame goes on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {

class Component;
class SceneObject;

enum class ClockMode { Real, Simulated };
enum class LoadSceneMode { Single, Additive };
enum class Phase { Input, FixedStep, Render, GuiBegin, GuiEnd, EndOfFrame, Count };

struct EngineOptions {
    ClockMode clock = ClockMode::Simulated;
    double simulatedStep = 1.0 / 60.0;  // seconds per frame on the simulated clock
    int targetFrameRate = 60;           // real clock pacing; 0 = as fast as it can
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (there is at most one at a time).
    static Engine* Current();
    static Engine& Get();

    // --- running ---------------------------------------------------------------------------
    void Frame();
    void RunFrames(int frames);
    // Runs frames until `done` is true after a frame; false if `maxFrames` ran out first.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Runs until Quit (or `maxFrames` > 0 frames); returns the quit code.
    int Run(int maxFrames = 0);
    void Quit(int code = 0);
    bool QuitRequested() const { return quitRequested_; }
    // For this frame only: nothing on the main thread needs the next frame soon; what it waits
    // for happens on other threads, which wake it (MainThreadQueue Post or Wake). An unpaced
    // loop (Run, real clock, target frame rate 0) then waits up to `maxSeconds` (the least
    // asked this frame) before the next frame, instead of spinning against those threads.
    // Paced and simulated loops are unchanged.
    void IdleUntilWoken(double maxSeconds);
    int QuitCode() const { return quitCode_; }
    // Quit callbacks, then every object destroyed. Runs once; the destructor calls it.
    void Shutdown();
    bool ShuttingDown() const { return shuttingDown_; }

    // --- time ------------------------------------------------------------------------------
    float DeltaTime() const { return inFixedStep_ ? fixedDelta_ : deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDelta_; }
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    int FrameCount() const { return frameCount_; }
    float FixedDeltaTime() const { return fixedDelta_; }
    void SetFixedDeltaTime(float dt) { fixedDelta_ = dt > 0 ? dt : 0.02f; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps < 0 ? 0 : fps; }
    ClockMode Clock() const { return options_.clock; }

    // --- phases: engine areas (input, physics, rendering, GUI) plug in here ----------------
    ListenerId AddPhaseHook(Phase phase, std::function<void()> hook);
    void RemovePhaseHook(Phase phase, ListenerId id);

    // --- application events ----------------------------------------------------------------
    void SetFocus(bool focused);
    void SetPaused(bool paused);

    // --- scenes ----------------------------------------------------------------------------
    // Build index = the order of registration unless given.
    int RegisterScene(std::string name, SceneBuilder builder, int buildIndex = -1);
    // Consulted for names that are not registered (scene files in bundles).
    void AddSceneResolver(std::function<SceneBuilder(std::string_view name)> resolver);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Whether a scene of that name can be loaded (registered, or found by a resolver); loads nothing.
    bool HasScene(std::string_view name) const;
    // Loads at once (start-up); false when the scene is unknown.
    bool LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    Scene* ActiveScene() const { return active_; }
    Scene* PersistentScene() const { return persistent_.get(); }
    std::vector<Scene*> LoadedScenes() const;
    int SceneCountInBuild() const { return static_cast<int>(registered_.size()); }
    Event<Scene&, LoadSceneMode>& SceneLoaded() { return sceneLoaded_; }
    // Raised with the scene's name as a load completes, once the scenes it replaces are gone
    // and before its builder places anything: the last moment to swap what it will load.
    Event<const std::string&>& SceneLoading() { return sceneLoading_; }

    // --- objects ---------------------------------------------------------------------------
    void Destroy(Object* target, float delay = 0);
    void DestroyImmediate(Object* target);
    void DontDestroyOnLoad(SceneObject* object);
    // Calls fn for every object of every loaded scene (the kept ones included), depth-first.
    void ForEachObject(const std::function<void(SceneObject*)>& fn) const;

    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // --- used by SceneObject and Component -------------------------------------------------
    void OnComponentAttached(Component* c);
    void RefreshActive(SceneObject* o);
    void OnComponentEnabledChanged(Component* c);
    void DropHook(Component* c, int hook);
    RoutineHandle StartRoutine(Component* owner, Routine routine, std::string name);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(Component* owner, std::string_view name, bool byName);
    void AddTimer(Component* owner, std::string name, float delay, float interval, std::function<void()> fn);
    void CancelTimers(Component* owner, std::string_view name, bool byName);
    bool HasTimer(const Component* owner, std::string_view name) const;

    enum Hook { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2, kGui = 3, kHookCount = 4 };

private:
    struct SceneEntry {
        std::string name;
        int buildIndex;
        SceneBuilder builder;
    };
    struct PendingLoad {
        std::string name;
        SceneBuilder builder;
        int buildIndex;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
    };
    struct RoutineEntry {
        std::uint64_t id;
        Component* owner;
        std::shared_ptr<detail::Life> ownerLife;
        std::string name;
        Routine::Handle handle;
        int suspendFrame = 0;
        long suspendStep = 0;
        bool running = false;
        bool stopped = false;
    };
    struct TimerEntry {
        Component* owner;
        std::shared_ptr<detail::Life> ownerLife;
        std::string name;
        double next;
        float interval;  // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<Object> target;
        double at;
    };

    void AdvanceClock();
    void RunStarts();
    void RunHook(int hook);
    void RunPhase(Phase phase);
    void RunFixedSteps();
    void ResumeRoutines(bool fixedStep);
    void Resume(RoutineEntry& e);
    void RunTimers();
    void FinishSceneLoads();
    void RunDeferredDestroys();
    void CompactRoutines();

    void Enlist(Component* c);
    void Delist(Component* c);
    void LeaveList(Component* c, int hook);
    void CompactList(int hook);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void DestroyComponentNow(Component* c);
    void DestroyObjectNow(SceneObject* o);
    void DeactivateForDestroy(SceneObject* o);
    void UnloadScene(Scene* scene);
    void CompleteLoad(PendingLoad& load);
    const SceneEntry* FindScene(std::string_view name) const;

    EngineOptions options_;
    // time
    float deltaTime_ = 0, unscaledDelta_ = 0, fixedDelta_ = 0.02f, timeScale_ = 1;
    double gameTime_ = 0, realTime_ = 0, fixedAccumulator_ = 0, lastRealTick_ = 0;
    int frameCount_ = 0;
    long fixedStepCount_ = 0;
    bool inFixedStep_ = false;
    int targetFrameRate_ = 60;
    double idleFor_ = -1;           // this frame's IdleUntilWoken; < 0: none asked
    std::uint64_t frameWakes_ = 0;  // MainThreadQueue's wake count when this frame began
    // run state
    bool quitRequested_ = false, shuttingDown_ = false, shutDown_ = false;
    int quitCode_ = 0;
    // components
    std::vector<Component*> lists_[kHookCount];
    std::size_t listHoles_[kHookCount] = {};  // empty slots left by components that left a list
    int iterating_[kHookCount] = {};
    std::unordered_map<std::type_index, unsigned char> absentHooks_;
    std::vector<Ref<Component>> startQueue_;
    // routines and timers
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t lastRoutineId_ = 0;
    int routinePasses_ = 0;
    std::vector<std::unique_ptr<TimerEntry>> timers_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<Object>> destroyQueue_;
    // scenes
    std::vector<SceneEntry> registered_;
    std::vector<std::function<SceneBuilder(std::string_view)>> resolvers_;
    std::vector<std::unique_ptr<Scene>> loaded_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    std::vector<PendingLoad> pendingLoads_;
    Event<Scene&, LoadSceneMode> sceneLoaded_;
    Event<const std::string&> sceneLoading_;
    // phases
    Event<> phases_[static_cast<int>(Phase::Count)];
};

// Free forms of the object operations, on the current engine.
void Destroy(Object* target, float delay = 0);
void DestroyImmediate(Object* target);
void DontDestroyOnLoad(SceneObject* object);

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectsOfType<T>(includeInactive);
}
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine {
template <typename T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    ForEachObject([&](SceneObject* o) {
        if (!includeInactive && !o->ActiveInHierarchy()) return;
        if (o->DestroyPending()) return;
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    });
    return out;
}
}  // namespace engine
