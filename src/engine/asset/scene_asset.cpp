/*
 * Reads scene text into a shared SceneAsset, and wraps a loader in a SceneBuilder that calls it
 * when the scene is built.
 */
#include "engine/asset/scene_asset.h"

#include "engine/log/log.h"

namespace engine {

std::shared_ptr<SceneAsset> SceneAsset::Read(std::string_view text, std::vector<ContentIssue>& issues) {
    auto tree = ObjectTree::ReadText(text, ObjectTree::Form::Scene, issues);
    return tree ? std::make_shared<SceneAsset>(std::move(tree)) : nullptr;
}

SceneBuilder SceneAsset::BuilderFor(std::string sceneName, std::function<std::shared_ptr<SceneAsset>()> load) {
    // The Scene argument goes unused: Build places the roots in whichever scene is active at that
    // moment.
    return [name = std::move(sceneName), load = std::move(load)](Scene&) {
        std::shared_ptr<SceneAsset> file = load ? load() : nullptr;
        if (!file) {
            Log::Error("The scene '" + name + "' has no loadable scene file; it stays empty");
            return;
        }
        file->Build();
    };
}

}  // namespace engine
