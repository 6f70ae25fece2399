#pragma once
// Scene: a named set of root objects. The engine keeps the loaded scenes and one scene for the
// objects kept across scene loads.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    bool IsLoaded() const { return loaded_; }
    std::size_t RootCount() const { return roots_.size(); }
    std::vector<SceneObject*> GetRootObjects() const;

private:
    friend class Engine;
    friend class SceneObject;
    friend class Transform;
    friend class SceneManager;

    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

// Builds a scene's content: called with the new scene active, so created objects land in it.
using SceneBuilder = std::function<void(Scene&)>;

}  // namespace engine
