#include "app/client.h"

#include "app/dev_mode.h"
#include "app/frame_times.h"
#include "app/headless_screen.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/native/desktop_activity.h"
#include "engine/native/game_center.h"
#include "engine/native/native_bridge.h"
#include "engine/native/url_opener.h"
#include "engine/paths/paths.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "launch/launch_scene.h"
#include "launch/res_install.h"
#include "logsystem/debug_console.h"
#include "logsystem/log_debug.h"
#include "logsystem/logger_manager.h"
#include "lua/lua_mgr.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runner_scene.h"

#include <curl/curl.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// The runner's scene: registered by --runner, otherwise a scene file of the content.
constexpr char kRunnerScene[] = "Runner";

// Starts the runner in the water or the sky: the section's door hands the rabbit over at once.
void EnterRunnerSection(const std::string& section) {
    GamePlayControl* game = GamePlayControl::This();
    if (section == "land" || !game || !game->mGroundOver) return;
    engine::Transform* door =
        section == "water" ? game->mGroundOver->mWaterDoor.Get() : game->mGroundOver->mTimeDoor.Get();
    if (!door) return;
    door->Owner()->SetActive(true);
    door->Owner()->SendMessage(section == "water" ? "GetChange" : "GoSky");
}

std::atomic<bool> gStopRequested{false};

extern "C" void OnStopSignal(int) { gStopRequested = true; }

// A scene that brings no camera of its own is still seen: the screen shows its UI over a
// plain background instead of nothing at all.
void EnsureCamera(engine::Scene& scene) {
    if (engine::Camera::Main()) return;
    engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
    o->SetTag("MainCamera");
    o->GetTransform()->SetLocalPosition({0, 0, -10});
    auto* camera = o->AddComponent<engine::Camera>();
    camera->backgroundColor = engine::Color::Black();
    (void)scene;
}

void ApplyPaths(const AppOptions& o) {
    if (!o.appData.empty()) engine::Paths::SetAppDataFolder(o.appData);
    if (!o.packaged.empty()) engine::Paths::SetPackagedFolder(o.packaged);
    if (!o.data.empty()) engine::Paths::SetWritableDataFolder(o.data);
}

}  // namespace

int RunClient(const AppOptions& o) {
    if (o.bot >= 0) return RunBot(o);
    // libcurl (and the TLS library below it) starts here, on the main thread, before any worker
    // makes the first transfer: the TLS library keeps state of the thread that starts it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ApplyPaths(o);
    engine::Log::SetStdoutEcho(o.logStdout || o.headless);
    // An update install that a kill cut short is completed (or undone) before anything reads Res.
    ResInstall(engine::Paths::WritableDataFolder()).Recover();

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    engine::EngineOptions engineOptions;
    engineOptions.clock = engine::ClockMode::Real;
    engineOptions.targetFrameRate = o.fps;
    engine::Engine engine(engineOptions);

    // The file log from the first frame on; the scripts' print writes through it. A run that
    // echoes the log to the terminal sends the logger's lines there too (and from there into
    // the file, through the logger's listener).
    LogSystem::LoggerManager::isDebug = engine::Log::StdoutEcho();
    LogSystem::LogDebug::Init();
    // F12 brings up the debug console (log, commands, a Lua line, the scene tree).
    LogSystem::DebugConsole::OfferKey(engine);

    // Ctrl-C or a kill ends the run like a quit: quit hooks run, stores are flushed.
    engine.AddPhaseHook(engine::Phase::Input, [&engine] {
        if (gStopRequested) engine.Quit(0);
    });

    // A window when there is a display to show it on; otherwise the run is headless.
    RunnerLayout::Use(o.runner);
    engine::PlayerWindow window;
    if (!o.headless && engine::PlayerWindow::DisplayAvailable()) {
        engine::PlayerOptions po;
        po.width = o.windowWidth;
        po.height = o.windowHeight;
        po.screenshot = o.screenshot;
        po.lastFrame = o.maxFrames;
        std::string error;
        if (!window.Open(engine, po, error)) engine::Log::Warning("no window (" + error + "): running headless");
    }
    if (!o.screenshot.empty() && !window.IsOpen()) {
        std::fprintf(stderr, "torvane: --screenshot needs a window, and none could be opened (no display?)\n");
        return 1;
    }

    // Without a window the screen is read out on the terminal; headless, a page to open is
    // named there instead of going to a browser.
    HeadlessScreen screen(engine, o.yes, stdout);
    engine.AddPhaseHook(engine::Phase::EndOfFrame, [&screen] { screen.Frame(); });
    if (o.headless) {
        engine::UrlOpener::SetHandler([](const std::string& url) {
            std::printf("open page: %s\n", url.c_str());
            std::fflush(stdout);
        });
    }

    FrameTimes frameTimes;
    if (!o.frameTimes.empty()) frameTimes.Attach(engine);
    // The desktop has no phone SDK: its stand-in answers as the content's Config/nativeSdk says.
    const auto desktopSdk = engine::DesktopActivity::FromBuiltin();
    if (desktopSdk->LocalGameCenterPlayer()) engine::GameCenter::SetLocalPlayer(*desktopSdk->LocalGameCenterPlayer());
    engine::NativeBridge::SetCurrentActivity(desktopSdk);

    if (o.runner) {
        engine.RegisterScene(kRunnerScene, [art = o.runnerArt](engine::Scene&) { RunnerScene::Load(art); });
        engine.LoadSceneNow(kRunnerScene);
        EnterRunnerSection(o.runnerSection);
        const int status = engine.Run(o.maxFrames);
        engine.Shutdown();
        window.Close();
        if (!o.screenshot.empty() && !window.ScreenshotWritten()) {
            std::fprintf(stderr, "torvane: no screenshot written to %s (no frame was drawn, or writing failed)\n",
                         o.screenshot.c_str());
            return status != 0 ? status : 1;
        }
        return status;
    }
    RegisterLaunchScene(engine, o.skipIntro);
    // The game scene is the scripts' world: entering it starts the Lua host, which runs the main
    // script and hands the game to it.
    if (!o.main.empty()) LuaMgr::SetMainScriptOverride(o.main);
    engine.RegisterScene("GameScene", [dev = o.dev](engine::Scene&) {
        // The launch screen came along over the change of scene; the game's scene lets it go.
        ReleaseLaunchScreen();
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        LuaMgr::Instance();
        if (dev) StartDevMode();
    });
    if (o.exitOn == "main") {
        LuaMgr::MainReturned.Add([&engine] { engine.Quit(0); });
        // Main will never return: waiting for it would hang the run, and it is no success.
        LuaMgr::StartFailed.Add([&engine](const std::string& why) {
            std::fprintf(stderr, "torvane: the scripts did not start: %s\n", why.c_str());
            std::fflush(stderr);
            engine.Quit(1);
        });
    }

    // The game's menu enters the runner's scene from the content and comes back from it; the
    // window lays its view out again for each.
    RunnerLayout::Follow(engine, kRunnerScene);
    engine.SceneLoaded().Add([&engine, &screen, target = o.exitOn](engine::Scene& scene, engine::LoadSceneMode) {
        screen.Frame();  // what the screen showed last comes before the scene change
        EnsureCamera(scene);
        std::printf("scene: %s\n", scene.Name().c_str());
        std::fflush(stdout);
        if (!target.empty() && scene.Name() == target) engine.Quit(0);
    });
    engine.LoadSceneNow(kLaunchSceneName);

    const int status = engine.Run(o.maxFrames);
    engine.Shutdown();
    window.Close();
    engine::UrlOpener::Reset();
    engine::NativeBridge::Reset();
    if (!o.screenshot.empty() && !window.ScreenshotWritten()) {
        std::fprintf(stderr, "torvane: no screenshot written to %s (no frame was drawn, or writing failed)\n",
                     o.screenshot.c_str());
        return status != 0 ? status : 1;
    }
    std::string why;
    if (!o.frameTimes.empty() && !frameTimes.Write(o.frameTimes, why)) {
        std::fprintf(stderr, "torvane: the frame times could not be written to %s: %s\n", o.frameTimes.c_str(),
                     why.c_str());
        return status != 0 ? status : 1;
    }
    return status;
}
