#pragma once
// A player window as the pixel tests open it: a fixed size, no sound output.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/player/player_window.h"

namespace testsupport {

inline ::testing::AssertionResult OpenSilentWindow(engine::PlayerWindow& window, engine::Engine& engine, int width,
                                                   int height) {
    engine::PlayerOptions o;
    o.width = width;
    o.height = height;
    o.sound = false;
    std::string error;
    if (window.Open(engine, o, error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

}  // namespace testsupport
