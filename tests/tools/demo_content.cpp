/*
 * Packs the demo with the project's own tools and prepares this process to run the result. The
 * functions share nothing but the root folder: PackDemo fills its out folder, UseDemo points the
 * engine there, and RegisterGameScene must come before GameScene is loaded. PackDemo works on
 * files and hands a failure back with the tool's messages; the other two change process or engine
 * state and report nothing.
 */
#include "demo_content.h"

#include <cstdlib>
#include <string>

#include "engine/audio/audio_controller.h"
#include "engine/audio/silent_audio.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/native/desktop_activity.h"
#include "engine/native/native_bridge.h"
#include "engine/paths/paths.h"
#include "engine/ui/event_system.h"
#include "lua/lua_mgr.h"
#include "runner/land/runner_layout.h"
#include "tool_process.h"

namespace fs = std::filesystem;

namespace testtools {

::testing::AssertionResult PackDemo(const fs::path& root, bool runner) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    if (!source) return ::testing::AssertionFailure() << "TORVANE_SOURCE_DIR is not set";
    const fs::path content = root / "content";
    fs::create_directories(content);
    if (runner) {
        const auto put = RunTool((fs::path(source) / "scripts" / "demo-content").string(), {content.string()});
        if (put.status != 0) return ::testing::AssertionFailure() << "demo-content: " << put.err << put.out;
    } else {
        // Folders are taken by name, so the rest of the source content stays out of the package.
        for (const char* folder : {"Lua", "UI", "Resources"})
            fs::copy(fs::path(source) / "content" / folder, content / folder, fs::copy_options::recursive);
    }
    // No game server: the login screen goes on offline once the SDK has answered.
    fs::create_directories(content / "Resources/Config");
    // Written after the copying and before the packing: mode "w" replaces a configuration that
    // came with the content, and the tool then adds version and channel.
    FILE* f = std::fopen((content / "Resources/Config/packageConfig.json").c_str(), "w");
    if (!f) return ::testing::AssertionFailure() << "cannot write the package configuration";
    std::fputs(R"({"luaKey": "Demo-Key-000015"})", f);
    std::fclose(f);
    const auto run = RunTool(Binary("tools/pack/torvane-pack"),
                             {"build", content.string(), (root / "out").string(), "--version", "1.0.0", "--url",
                              "http://127.0.0.1:1/version.json", "--channel", "desktop"});
    if (run.status != 0) return ::testing::AssertionFailure() << "torvane-pack: " << run.err << run.out;
    return ::testing::AssertionSuccess();
}

void UseDemo(const fs::path& root) {
    engine::Paths::SetPackagedFolder((root / "out").string());
    engine::Paths::SetAppDataFolder((root / "out").string());
    engine::Paths::SetWritableDataFolder((root / "data").string());
    // The activity is built from the built-in description, so no SDK file is needed in the
    // content.
    engine::NativeBridge::SetCurrentActivity(engine::DesktopActivity::FromBuiltin());
    engine::Audio::SetOutput(nullptr);
    engine::Audio::Silent().Reset();
}

void RegisterGameScene(engine::Engine& engine) {
    engine.RegisterScene("GameScene", [](engine::Scene&) {
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // Called for its effect, with the result unused; the event system is created first so that
        // it is there when the scripts start.
        LuaMgr::Instance();
    });
    RunnerLayout::Follow(engine, "Runner");
}

}  // namespace testtools
