#include "runner/land/runner_scene.h"

#include <filesystem>

#include "engine/anim/animator_controller.h"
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
    auto scene = engine::SceneAsset::Read(kRunnerLandScene, issues);
    if (!scene) {
        Report("Runner/runner_land.scene", kRunnerLandScene, issues);
        return {};
    }
    for (engine::AssetRef& ref : scene->Tree().AssetRefs()) {
        if (ref.path == "Runner/rabbit.controller") {
            ref.asset = controller;
            continue;
        }
        if (artFolder.empty()) continue;
        const std::filesystem::path file = std::filesystem::path(artFolder) / std::filesystem::path(ref.path).filename();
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
