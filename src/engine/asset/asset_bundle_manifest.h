#pragma once
// AssetBundleManifest: the names of all bundles and what each depends on, plus where the scene
// files are. It is the asset "assetbundlemanifest" of the manifest bundle Res/ab/ab:
//
//   {"bundles": [{"name": "ui/icons.ab", "dependencies": ["ui/atlas.ab"]}, ...],
//    "scenes": [{"name": "GameScene", "path": "Scenes/GameScene.scene"}]}
//
// Dependencies are the direct ones; GetAllDependencies follows them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/content_issue.h"

namespace engine {

class AssetBundleManifest : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::BundleManifest;

    struct Bundle {
        std::string name;
        std::vector<std::string> dependencies;
    };
    struct SceneEntry {
        std::string name;
        std::string path;
    };

    AssetBundleManifest() = default;
    AssetBundleManifest(std::vector<Bundle> bundles, std::vector<SceneEntry> scenes);

    static std::shared_ptr<AssetBundleManifest> Read(std::string_view text, std::vector<ContentIssue>& issues);
    std::string Write() const;

    // Every bundle name, in the manifest's order.
    const std::vector<std::string>& GetAllAssetBundles() const { return names_; }
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Direct and indirect dependencies, nearest first, each once, never the bundle itself
    // (a cycle in the manifest cannot make this loop).
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    bool Contains(std::string_view bundle) const { return index_.count(std::string(bundle)) > 0; }

    // The content path of a scene file by scene name.
    std::optional<std::string> ScenePath(std::string_view scene) const;
    const std::vector<SceneEntry>& Scenes() const { return scenes_; }

private:
    void Index();

    std::vector<Bundle> bundles_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<SceneEntry> scenes_;
};

}  // namespace engine
