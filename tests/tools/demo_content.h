#pragma once
// The demo's content packed for an in-process test, and the process pointed at it as the client
// points itself: its folders, the desktop stand-in of the phone's SDK, and the game scene the
// client enters (an event system for the pointer, then the scripts), with the runner's
// landscape layout following the scene loads.

#include <gtest/gtest.h>

#include <filesystem>

namespace engine {
class Engine;
}

namespace testtools {

// Packs the game's scripts, screens and built-in resources of the source tree (with the runner
// as the demo ships it, through scripts/demo-content, when `runner`) from `root`/content into
// `root`/out. There is no game server: the login screen goes on offline.
::testing::AssertionResult PackDemo(const std::filesystem::path& root, bool runner);
// Points the paths at `root`/out (and `root`/data for what is written) and the native bridge at
// the desktop SDK; the sound goes to the silent output, freshly reset, where tests read it.
void UseDemo(const std::filesystem::path& root);
// Registers the scene "GameScene" as the client makes it and the runner's layout switch.
void RegisterGameScene(engine::Engine& engine);

}  // namespace testtools
