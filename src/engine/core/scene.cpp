/*
 * Lists a scene's live roots, and defines the destructor where SceneObject is complete, as the
 * owning unique_ptrs need.
 */
#include "engine/core/scene.h"

#include "engine/core/scene_object.h"

namespace engine {

Scene::~Scene() = default;

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) {
        if (r->Alive()) out.push_back(r.get());
    }
    return out;
}

}  // namespace engine
