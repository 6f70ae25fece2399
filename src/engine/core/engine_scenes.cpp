// Scenes: registration by name and build index, resolvers for scene files, asynchronous loads
// finished at their place in the frame, and unloading.
#include <exception>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Scenes

int Engine::RegisterScene(std::string name, SceneBuilder builder, int buildIndex) {
    // A negative index asks for the next position: with two scenes registered, a new one gets 2.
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

// The pointer leads into registered_, so it must not be kept across RegisterScene, which can move
// or overwrite entries.
const Engine::SceneEntry* Engine::FindScene(std::string_view name) const {
    for (const auto& e : registered_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

bool Engine::HasScene(std::string_view name) const {
    if (FindScene(name)) return true;
    for (const auto& resolve : resolvers_) {
        // The resolver's builder is only tested and dropped; nothing is built.
        if (resolve(name)) return true;
    }
    return false;
}

// Only queues the load; FinishSceneLoads carries it out. Registered scenes win over resolvers,
// which are asked in the order they were added until one returns a builder. An unknown name gives
// null and queues nothing.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    if (const SceneEntry* e = FindScene(name)) {
        pendingLoads_.push_back({e->name, e->builder, e->buildIndex, mode, op});
        return op;
    }
    for (const auto& resolve : resolvers_) {
        if (SceneBuilder b = resolve(name)) {
            // Scenes from resolvers have no build index, hence -1.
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
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded because it is not registered");
    return nullptr;
}

bool Engine::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    if (!op) return false;
    // The call above has just put this load at the back. Taking it out again completes it at once,
    // while loads queued earlier keep waiting for FinishSceneLoads.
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
        // If the destroyed root is still listed last, it is dropped here; otherwise the loop would
        // pick the same object again.
        if (!scene->roots_.empty() && scene->roots_.back().get() == root) scene->roots_.pop_back();
    }
    scene->loaded_ = false;
}

void Engine::FinishSceneLoads() {
    while (!pendingLoads_.empty()) {
        // The load leaves the queue before it completes, because builders and listeners may queue
        // more. Those are picked up by this same loop.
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
    // In Single mode the old scenes are already gone at this point, and the new one doesn't exist
    // yet.
    sceneLoading_.Raise(load.name);
    loaded_.push_back(std::make_unique<Scene>(load.name, load.buildIndex));
    Scene* scene = loaded_.back().get();
    scene->loaded_ = true;
    // An additive load takes over as active scene only when there is none. With A active and B
    // added, previous is A, B is active just while its builder runs, and A is put back below.
    if (load.mode == LoadSceneMode::Single || !active_) active_ = scene;
    Scene* previous = active_;
    active_ = scene;  // the builder's objects land in the new scene
    try {
        if (load.builder) load.builder(*scene);
    } catch (const std::exception& e) {
        // A failed builder doesn't undo the load: the scene stays in the list with whatever was
        // built, listeners are told and the operation finishes.
        Log::Exception("Building scene '" + load.name + "' failed: " + e.what());
    }
    if (load.mode == LoadSceneMode::Additive) active_ = previous;
    sceneLoaded_.Raise(*scene, load.mode);
    // Finished last, so the operation completes only after the loaded listeners have run.
    if (load.op) load.op->Finish();
}

}  // namespace engine
