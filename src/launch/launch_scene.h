#pragma once
// The launch scene: its screen (built here until scenes come from content) with the
// LoadingUI on it. Registered under "LaunchScene", build index 0.

#include <string>

namespace engine {
class Engine;
class Scene;
}  // namespace engine

class LoadingUI;

inline const std::string kLaunchSceneName = "LaunchScene";

// Builds the screen into the active scene and returns its LoadingUI (already awake).
// `skipIntro`: the launch flow starts at once (development runs).
LoadingUI* BuildLaunchScreen(bool skipIntro = false);

void RegisterLaunchScene(engine::Engine& engine, bool skipIntro = false);

// For the game scene's builder: the launch screen, which came along over the change of scene,
// goes (LoadingUI::DestroyLauncher). Nothing happens when there is none.
void ReleaseLaunchScreen();
