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

bool Report(const char* what, std::string_view text, const std::vector<engine::ContentIssue>& issues) {
    for (const engine::ContentIssue& issue : issues) engine::Log::Error(engine::FormatContentIssue(what, text, issue));
    return issues.empty();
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
        for (const auto& [path, clip] : clips) c->SetClip(path, clip);
    }
    auto scene = engine::SceneAsset::Read(kRunnerLandScene, issues);
    if (!scene) {
        Report("Runner/Runner.scene", kRunnerLandScene, issues);
        return {};
    }
    for (engine::AssetRef& ref : scene->Tree().AssetRefs()) {
        if (ref.path == "Runner/rabbit.controller") {
            ref.asset = controller;
            continue;
        }
        if (auto found = assets.find(ref.path); found != assets.end()) {
            ref.asset = found->second;
            continue;
        }
        if (artFolder.empty()) continue;
        const std::filesystem::path file =
            std::filesystem::path(artFolder) / std::filesystem::path(ref.path).filename();
        std::string bytes, error;
        if (!engine::ReadWholeFile(file.string(), bytes, &error)) {
            engine::Log::Warning("runner art " + file.string() + ": " + error);
            continue;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (auto texture = engine::Texture2D::Decode({data, bytes.size()}, error)) {
            // One texture pixel per canvas pixel: the pictures are made at their objects' sizes.
            engine::SpriteDescription d;
            d.pixelsPerUnit = 1;
            ref.asset = engine::Sprite::Make(texture, d, error);
        } else {
            engine::Log::Warning("runner art " + file.string() + ": " + error);
        }
    }
    return scene->Build();
}
