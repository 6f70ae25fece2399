#pragma once
// RunnerLayout: the runner is laid out for a landscape screen, 1280 x 720 design pixels; the
// launch flow and the game's menus for the portrait design size a screen starts with. The
// client switches between the two as scenes load, and the player's window letterboxes either
// into whatever size it has.

#include <string>

#include "engine/core/event.h"

namespace engine {
class Engine;
}

struct RunnerLayout {
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // The runner's design size (true) or the portrait one (false).
    static void Use(bool runner);
    // From now on each scene load picks the design size before the scene is built: the
    // runner's for the scene named `runnerScene`, the portrait one for any other. The listener's
    // id on the engine's SceneLoading.
    static engine::ListenerId Follow(engine::Engine& engine, std::string runnerScene);
};
