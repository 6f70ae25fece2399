/*
 * Collects bundle and scene entries in memory and writes them out as a manifest that is itself a
 * zip with one entry, so anything listed after WriteManifest stays out of the manifest until it is
 * written again.
 */
#include "support/bundle_tree.h"

#include "engine/asset/asset_bundle_manifest.h"

namespace testsupport {

void BundleTree::Bundle(const std::string& name, const std::vector<ZipEntry>& entries,
                        const std::vector<std::string>& dependencies) {
    WriteZip(File(name), entries);
    ListOnly(name, dependencies);
}

void BundleTree::ListOnly(const std::string& name, const std::vector<std::string>& dependencies) {
    bundles_.push_back({name, dependencies});
}

void BundleTree::Scene(const std::string& name, const std::string& assetPath) { scenes_.emplace_back(name, assetPath); }

void BundleTree::WriteManifest() const {
    std::vector<engine::AssetBundleManifest::Bundle> bundles;
    for (const Listed& b : bundles_) bundles.push_back({b.name, b.dependencies});
    std::vector<engine::AssetBundleManifest::SceneEntry> scenes;
    for (const auto& [name, path] : scenes_) scenes.push_back({name, path});
    // This is res/ab/ab, in the same folder as the bundles, so a bundle named "ab" would share its
    // path.
    WriteZip(File("ab"), {{"assetbundlemanifest", engine::AssetBundleManifest(bundles, scenes).Write()}});
}

}  // namespace testsupport
