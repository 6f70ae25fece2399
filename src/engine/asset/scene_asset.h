#pragma once
// SceneAsset: a scene file, {"objects": [...]} of object_tree.h. Loading it into a scene places
// its root objects there, with the lifecycle of any creation.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/object_tree.h"
#include "engine/core/scene.h"

#include <functional>
#include <string>

namespace engine {

class SceneAsset : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::SceneAsset;

    explicit SceneAsset(std::unique_ptr<ObjectTree> tree) : tree_(std::move(tree)) {}

    static std::shared_ptr<SceneAsset> Read(std::string_view text, std::vector<ContentIssue>& issues);

    ObjectTree& Tree() { return *tree_; }
    const ObjectTree& Tree() const { return *tree_; }

    // The root objects, placed in the active scene (the one being built during a scene load).
    std::vector<SceneObject*> Build() const { return tree_->Instantiate(nullptr); }

    // A scene builder (for Engine::AddSceneResolver) that loads the scene file when the scene
    // is built; a file that cannot be loaded leaves the scene empty, with an error log.
    static SceneBuilder BuilderFor(std::string sceneName, std::function<std::shared_ptr<SceneAsset>()> load);

private:
    std::unique_ptr<ObjectTree> tree_;
};

}  // namespace engine
