/*
 * Forwards scene calls to whatever Engine::Get() returns at that moment and keeps no state of its
 * own.
 */
#pragma once
// Scene operations on the current engine.

#include "engine/core/engine.h"

namespace engine {

struct SceneManager {
    static int RegisterScene(std::string name, SceneBuilder builder, int buildIndex = -1) {
        return Engine::Get().RegisterScene(std::move(name), std::move(builder), buildIndex);
    }
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single) {
        return Engine::Get().LoadSceneAsync(name, mode);
    }
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single) {
        return Engine::Get().LoadSceneAsync(buildIndex, mode);
    }
    static Scene* GetActiveScene() { return Engine::Get().ActiveScene(); }
    // Returns the engine's own event by reference, so a handler added here is added to the
    // engine's event, not to a copy.
    static Event<Scene&, LoadSceneMode>& SceneLoaded() { return Engine::Get().SceneLoaded(); }
};

}  // namespace engine
