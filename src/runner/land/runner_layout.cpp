/*
 * Sets the screen's design resolution, either directly or from a scene-loading listener that
 * compares names.
 */
#include "runner/land/runner_layout.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/render/screen.h"

void RunnerLayout::Use(bool runner) {
    const engine::ScreenInfo portrait;  // the design size a screen starts with
    if (runner) engine::Screen::SetDesignResolution(kWidth, kHeight);
    else engine::Screen::SetDesignResolution(portrait.designWidth, portrait.designHeight);
}

engine::ListenerId RunnerLayout::Follow(engine::Engine& engine, std::string runnerScene) {
    // The listener owns its copy of the name, so the caller's string need not outlive this call.
    return engine.SceneLoading().Add(
        [runner = std::move(runnerScene)](const std::string& name) { Use(name == runner); });
}
