/*
 * Builds the land scene from text compiled into the program, with pictures read from an optional
 * art folder. Load reads the layers, controllers and clips first, then fills the scene's asset
 * references, and builds the objects last. Built-in content that cannot be read stops the load
 * with an empty list. A picture that fails is logged and leaves its reference null, and the load
 * goes on.
 */
#include "runner/land/runner_scene.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/content_issue.h"
#include "engine/asset/scene_asset.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "runner/land/runner_content.h"

namespace {

// Logs one error per issue; the text is passed along so that each message can be formatted against
// its source.
bool Report(const char* what, std::string_view text, const std::vector<engine::ContentIssue>& issues) {
    for (const engine::ContentIssue& issue : issues) engine::Log::Error(engine::FormatContentIssue(what, text, issue));
    return issues.empty();
}

// A picture of the art folder as the scene names it: a sprite file with the picture it names
// beside it, or a bare picture drawn one texture pixel per canvas pixel (the pictures are made
// at their objects' sizes). Null, logged, when it cannot be used.
std::shared_ptr<engine::Sprite> LoadArt(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path file = folder / name;
    // Returns a null pointer constant, which converts to the empty sprite pointer, so each failure
    // can be logged and returned in one statement.
    const auto refuse = [&file](const std::string& why) {
        engine::Log::Warning("runner art " + file.string() + ": " + why);
        return nullptr;
    };
    engine::SpriteDescription d;
    // Gives a bare picture one pixel per unit; a .sprite file is read into the same description
    // afterwards.
    d.pixelsPerUnit = 1;
    std::filesystem::path picture = file;
    if (file.extension() == ".sprite") {
        std::string text, error;
        if (!engine::ReadWholeFile(file.string(), text, &error)) return refuse(error);
        std::vector<engine::ContentIssue> issues;
        if (!engine::SpriteDescription::Read(text, d, issues)) {
            Report(file.string().c_str(), text, issues);
            return nullptr;
        }
        // Only the file name is kept, so a texture given as "a/b/hill.png" is read from hill.png
        // directly in the art folder.
        picture = folder / std::filesystem::path(d.texture).filename();
    }
    std::string bytes, error;
    if (!engine::ReadWholeFile(picture.string(), bytes, &error)) return refuse(error);
    // This is a view into bytes, which has to stay alive until Decode returns.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto texture = engine::Texture2D::Decode({data, bytes.size()}, error);
    if (!texture) return refuse(picture.filename().string() + ": " + error);
    auto sprite = engine::Sprite::Make(texture, d, error);
    if (!sprite) return refuse(error);
    return sprite;
}

}  // namespace

std::vector<engine::SceneObject*> RunnerScene::Load(const std::string& artFolder) {
    std::vector<engine::ContentIssue> issues;
    if (!engine::Layers::Load(kRunnerProjectSettings, issues)) {
        Report("Runner/ProjectSettings.json", kRunnerProjectSettings, issues);
        return {};
    }
    engine::Physics2D::SetGravity({0, -9.81f});
    auto controller = engine::AnimatorController::Read(kRunnerRabbitController, issues);
    if (!controller) {
        Report("Runner/rabbit.controller", kRunnerRabbitController, issues);
        return {};
    }
    // The sections' state machines with their clips.
    std::map<std::string, std::shared_ptr<engine::Asset>, std::less<>> assets;
    // Controllers and clips are gathered first and joined after the loop, so the order of the
    // asset paths does not matter.
    std::vector<std::shared_ptr<engine::AnimatorController>> controllers;
    std::vector<std::pair<std::string, std::shared_ptr<engine::AnimationData>>> clips;
    for (std::string_view path : RunnerAssetPaths()) {
        const std::string name(path);
        if (path.ends_with(".controller")) {
            auto c = engine::AnimatorController::Read(RunnerAsset(path), issues);
            if (!c) {
                Report(name.c_str(), RunnerAsset(path), issues);
                return {};
            }
            controllers.push_back(c);
            assets[name] = c;
        } else if (path.ends_with(".anim")) {
            auto clip = engine::AnimationData::Read(RunnerAsset(path), issues);
            if (!clip) {
                Report(name.c_str(), RunnerAsset(path), issues);
                return {};
            }
            clips.emplace_back(name, clip);
        }
    }
    for (const auto& c : controllers) {
        // Each controller here is offered every clip under its full content path, such as
        // "Runner/x.anim".
        for (const auto& [path, clip] : clips) c->SetClip(path, clip);
    }
    std::map<std::string, std::shared_ptr<engine::Sprite>, std::less<>> pictures;
    auto scene = engine::SceneAsset::Read(kRunnerLandScene, issues);
    if (!scene) {
        Report("Runner/Runner.scene", kRunnerLandScene, issues);
        return {};
    }
    // The references are changed in place in the scene's tree, so this has to be finished before
    // Build. Built-in assets are matched by full path, and what remains is treated as art.
    for (engine::AssetRef& ref : scene->Tree().AssetRefs()) {
        if (ref.path == "Runner/rabbit.controller") {
            ref.asset = controller;
            continue;
        }
        if (auto found = assets.find(ref.path); found != assets.end()) {
            ref.asset = found->second;
            continue;
        }
        // Without an art folder the remaining references are left as the scene reader made them.
        if (artFolder.empty()) continue;
        // Many objects share a picture: each is read once.
        const std::string name = std::filesystem::path(ref.path).filename().string();
        // The key is the bare file name, so paths that differ only in their folder share one
        // picture. A failed load stays in the map as null, so later uses neither read the file nor
        // log the failure again.
        auto [art, fresh] = pictures.try_emplace(name);
        if (fresh) art->second = LoadArt(std::filesystem::path(artFolder), name);
        ref.asset = art->second;
    }
    return scene->Build();
}
