/*
 * Static shorthand for the current engine's clock and frame settings, with no state of its own.
 */
#pragma once
// Time of the current engine: frame delta, game time (scaled), real time, frame count.

#include "engine/core/engine.h"

namespace engine {

struct Time {
    static float DeltaTime() { return Engine::Get().DeltaTime(); }
    static float UnscaledDeltaTime() { return Engine::Get().UnscaledDeltaTime(); }
    // The engine's clock is narrowed from double here. From 131072 seconds on, neighbouring float
    // values lie 1/64 second apart, so small differences between two readings get lost.
    static float GameTime() { return static_cast<float>(Engine::Get().GameTime()); }
    static float RealTime() { return static_cast<float>(Engine::Get().RealTime()); }
    static int FrameCount() { return Engine::Get().FrameCount(); }
    static float FixedDeltaTime() { return Engine::Get().FixedDeltaTime(); }
    static float TimeScale() { return Engine::Get().TimeScale(); }
    static void SetTimeScale(float s) { Engine::Get().SetTimeScale(s); }
    static int TargetFrameRate() { return Engine::Get().TargetFrameRate(); }
    static void SetTargetFrameRate(int fps) { Engine::Get().SetTargetFrameRate(fps); }
};

}  // namespace engine
