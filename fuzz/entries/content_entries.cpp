// Content files as they come out of a bundle: templates, scenes, materials, animations, the
// bundle manifest and sprite files. Each reader must answer with an asset or with issues,
// never with an exception, whatever the text.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/asset/animation_data.h"
#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/content_issue.h"
#include "engine/asset/material.h"
#include "engine/asset/prefab.h"
#include "engine/asset/scene_asset.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"

#include <vector>

namespace fuzz::entries {

namespace {

// Every issue names a place the message formatting can look up.
void FormatAll(std::string_view text, const std::vector<engine::ContentIssue>& issues) {
    for (const engine::ContentIssue& issue : issues)
        FUZZ_CHECK(!engine::FormatContentIssue("fuzz", text, issue).empty());
}

// A reader that gives nothing must say why.
template <typename T>
void Expect(const T& result, std::string_view text, const std::vector<engine::ContentIssue>& issues) {
    if (!result) FUZZ_CHECK(!issues.empty());
    FormatAll(text, issues);
}

}  // namespace

void Prefab(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    // Read only: instantiating would run the Awake of whatever component type the text names.
    auto prefab = engine::Prefab::Read(text, issues);
    Expect(prefab, text, issues);
}

void Scene(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    auto scene = engine::SceneAsset::Read(text, issues);
    Expect(scene, text, issues);
}

void Material(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    Expect(engine::Material::Read(text, issues), text, issues);
}

void Animation(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    Expect(engine::AnimationData::Read(text, issues), text, issues);
}

void Manifest(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    auto manifest = engine::AssetBundleManifest::Read(text, issues);
    Expect(manifest, text, issues);
    if (!manifest) return;
    // Dependencies of every bundle, cycles and unknown names included, and a written manifest
    // that reads back.
    for (const std::string& name : manifest->GetAllAssetBundles()) manifest->GetAllDependencies(name);
    std::vector<engine::ContentIssue> again;
    FUZZ_CHECK(engine::AssetBundleManifest::Read(manifest->Write(), again) != nullptr);
}

void SpriteFile(Input input) {
    std::vector<engine::ContentIssue> issues;
    const std::string_view text = AsText(input);
    engine::SpriteDescription description;
    const bool ok = engine::SpriteDescription::Read(text, description, issues);
    if (!ok) FUZZ_CHECK(!issues.empty());
    FormatAll(text, issues);
    if (!ok) return;
    // Made over a small picture: the rectangle and the mesh are checked against it.
    static const auto texture = std::make_shared<engine::Texture2D>(64, 32, std::vector<engine::Color32>{});
    std::string error;
    auto sprite = engine::Sprite::Make(texture, description, error);
    if (!sprite) FUZZ_CHECK(!error.empty());
}

}  // namespace fuzz::entries
