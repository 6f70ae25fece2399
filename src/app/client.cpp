#include "app/client.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> gStopRequested{false};

extern "C" void OnStopSignal(int) { gStopRequested = true; }

void ApplyPaths(const AppOptions& o) {
    if (!o.appData.empty()) engine::Paths::SetAppDataFolder(o.appData);
    if (!o.packaged.empty()) engine::Paths::SetPackagedFolder(o.packaged);
    if (!o.data.empty()) engine::Paths::SetWritableDataFolder(o.data);
}

}  // namespace

int RunClient(const AppOptions& o) {
    ApplyPaths(o);
    engine::Log::SetStdoutEcho(o.logStdout || o.headless);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    engine::EngineOptions engineOptions;
    engineOptions.clock = engine::ClockMode::Real;
    engineOptions.targetFrameRate = o.fps;
    engine::Engine engine(engineOptions);

    // Ctrl-C or a kill ends the run like a quit: quit hooks run, stores are flushed.
    engine.AddPhaseHook(engine::Phase::Input, [&engine] {
        if (gStopRequested) engine.Quit(0);
    });

    if (!o.headless) engine::Log::Info("no window back-end yet: running headless");

    engine.RegisterScene("LaunchScene", [](engine::Scene&) {}, 0);
    engine.LoadSceneNow("LaunchScene");

    if (!o.exitOn.empty()) {
        engine.SceneLoaded().Add([&engine, target = o.exitOn](engine::Scene& scene, engine::LoadSceneMode) {
            if (scene.Name() == target) engine.Quit(0);
        });
    }

    const int status = engine.Run(o.maxFrames);
    engine.Shutdown();
    return status;
}
