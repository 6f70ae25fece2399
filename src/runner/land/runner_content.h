#pragma once
// The runner's land scene, rabbit controller and project settings as the content holds them
// (content/Runner, written by tools/runner_scene), built into the program so that the headless
// runner needs no content folder.

#include <string_view>
#include <vector>

extern const char* const kRunnerLandScene;
extern const char* const kRunnerRabbitController;
extern const char* const kRunnerProjectSettings;
// The sections' other state machines (.controller) and clips (.anim), by content path
// ("Runner/shark.controller"); nullptr for a path the content does not hold.
const char* RunnerAsset(std::string_view path);
std::vector<std::string_view> RunnerAssetPaths();
