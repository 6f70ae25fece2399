// The demo scripts (content/Lua) packed by torvane-pack and run by the Lua host: found,
// unscrambled, started, and called in all three forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset/asset_locator.h"
#include "engine/asset/audio_clip.h"
#include "engine/audio/audio_controller.h"
#include "engine/audio/silent_audio.h"
#include "engine/core/process_reset.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/native/desktop_activity.h"
#include "engine/native/native_bridge.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "lua/lua_mgr.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "scene/main_scene_mgr.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "tool_process.h"
#include "util/event_dispatcher.h"

namespace fs = std::filesystem;

namespace {

// Packs a copy of the demo content with the real tool, then runs the result either inside the test
// process or in the separate client program. The in-process tests point the engine's global paths
// at the packed folder, obtain the Lua host, and step frames until an expected line shows up in
// the captured log. From there they press buttons, move the pointer and call script functions, and
// judge the outcome by log lines and scene objects. The paths must be set before the host is first
// used. As this state belongs to the whole process, tear-down resets it after the base fixture has
// finished.
class PackedScripts : public testsupport::EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    testsupport::TempDir dir_;
};

TEST_F(PackedScripts, TheDemoScriptsRunFromAPackedTree) {
    // The demo content is found through the environment, so a run without this variable stops here
    // with a message and not later inside a file copy.
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
    const fs::path content = dir_.Path() / "content";
    // The recursive copy below creates the Lua and UI folders themselves but not their parent, so
    // content has to exist first.
    fs::create_directories(content);
    fs::copy(fs::path(source) / "content" / "Lua", content / "Lua", fs::copy_options::recursive);
    fs::copy(fs::path(source) / "content" / "UI", content / "UI", fs::copy_options::recursive);
    // The Resources folder is not copied in this test, so the configuration that carries the Lua
    // key is written by hand before the build.
    dir_.Write("content/Resources/Config/packageConfig.json", R"({"luaKey": "Demo-Key-000015"})");
    // The version address names a local port on which the test starts no server, so the scripts
    // have to come from the packed tree.
    const auto run = testtools::RunTool(testtools::Binary("tools/pack/torvane-pack"),
                                        {"build", content.string(), (dir_.Path() / "out").string(), "--version",
                                         "1.0.0", "--url", "http://127.0.0.1:1/version.json"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    // The packed output serves as both the packaged and the app data folder, while written data
    // goes to a folder of its own and cannot change the tree under test. All three are set before
    // LuaMgr::Instance() is called.
    engine::Paths::SetPackagedFolder((dir_.Path() / "out").string());
    engine::Paths::SetAppDataFolder((dir_.Path() / "out").string());
    engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
    LuaMgr& host = *LuaMgr::Instance();
    // Start-up is spread over frames, so the engine is stepped until the host reports that Main
    // returned. The second argument limits the wait, so a script that hangs fails the test.
    ASSERT_TRUE(Eng().RunUntil([&] { return host.Started(); }, 10)) << "Main did not return";
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Game.Main: the scripts are running"), 1);
    // The login screen comes up once Main returned; without an SDK channel or a game server the
    // player goes on as a guest, offline, into the menu the scripts build.
    EXPECT_TRUE(engine::SceneObject::Find("LoginScreen/Enter"));
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("MainMenu.MenuPanel: shown"); }, 120));
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Login: playing as a guest"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Login.LoginPanel:    离线模式"), 1);
    EXPECT_FALSE(engine::SceneObject::Find("LoginScreen/Enter")) << "the login screen is gone";
    EXPECT_EQ(
        log_.Count(engine::LogType::Log, "MainMenu.MenuPanel: shown with    开始跑酷, 技能与进度, 组件展示, 设置"), 1);
    engine::SceneObject* runner = engine::SceneObject::Find("MainMenu/Runner");
    ASSERT_TRUE(runner && runner->GetComponent<engine::Button>());
    // Press reports whether the button took the press. No scene named Runner is registered yet, so
    // the menu must have left this entry disabled.
    EXPECT_FALSE(runner->GetComponent<engine::Button>()->Press()) << "no runner scene in this content";
    // The gallery opens over the menu with its list filled by its script, and closes again.
    ASSERT_TRUE(engine::SceneObject::Find("MainMenu/Gallery")->GetComponent<engine::Button>()->Press());
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Gallery.GalleryPanel: open"), 1);
    engine::SceneObject* list = engine::SceneObject::Find("Gallery/List/Content");
    ASSERT_TRUE(list);
    // The count and the cell found by name show that the script filled the list, and not merely
    // that the panel opened.
    EXPECT_GT(list->ChildCount(), 3u);
    EXPECT_TRUE(engine::SceneObject::Find("Gallery/List/Content/GalleryCell"));
    // Opening and closing are kept in separate frames, and one more frame runs after the close
    // before the panel is looked up, so the lookup does not depend on objects vanishing in the
    // middle of a frame.
    Eng().Frame();
    ASSERT_TRUE(engine::SceneObject::Find("Gallery/Back")->GetComponent<engine::Button>()->Press());
    Eng().Frame();
    EXPECT_FALSE(engine::SceneObject::Find("Gallery/Title"));
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Gallery.GalleryPanel: closed"), 1);
    // With a runner scene the entry is live and enters it by name.
    Eng().RegisterScene("Runner", [](engine::Scene&) { engine::SceneObject::Create("RunnerRoot"); });
    // Registering a scene does not by itself change a menu that is already shown; Refresh makes
    // the script look again. The runner pointer from above is used once more afterwards, so
    // Refresh has to update the existing button and not build a new one.
    host.CallLuaFunc("MainMenu.MenuPanel", "Refresh");
    EXPECT_TRUE(runner->GetComponent<engine::Button>()->Press());
    // The press only asks for the scene; RunnerRoot is looked up after a frame in which the change
    // can take place.
    Eng().Frame();
    EXPECT_EQ(log_.Count(engine::LogType::Log, "MainMenu.IntoMain: entering    Runner"), 1);
    EXPECT_TRUE(engine::SceneObject::Find("RunnerRoot"));

    // The calls cover the three ways into Lua: a plain call, the saved form with a string
    // argument, and the network form with a number and a byte reader. Each target logs what it
    // received, so the lines below prove the arguments as well as the call: uid 7 is taken out of
    // the JSON, and 42 arrives with a reader of 3 bytes.
    host.CallLuaFunc("GameMgr", "ExitClick");
    host.CallLuaFuncSaved("Login.SdkInterface", "OnLoginSuccess", std::string(R"({"uid":7})"));
    host.CallLuaFuncSaved("MainMenu.IntoMain", "OpenSystem", std::string("Shop"));
    host.CallLuaNetFun("Net", "ReceiveMsg", 42, engine::lua::ByteReader({1, 2, 3}));
    for (const char* line : {"GameMgr.ExitClick", "MainMenu.IntoMain.OpenSystem    Shop",
                             "Login.SdkInterface.OnLoginSuccess    7", "Net.ReceiveMsg    42    3 bytes"}) {
        EXPECT_EQ(log_.Count(engine::LogType::Log, line), 1) << line;
    }
    Eng().RunFrames(125);  // the greeting two seconds in
    EXPECT_EQ(log_.Count(engine::LogType::Log, "GameMgr: two seconds in"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
    // The count above says only how many errors there were. This loop reports the text of each one
    // as a failure of its own.
    for (const auto& m : log_.Messages()) {
        if (m.type == engine::LogType::Error) ADD_FAILURE() << m.text;
    }
}

// The demo's main scene from the packed content: its music plays, the desktop native layer
// answers the SDK's start and login, the camera glides when dragged and zooms when pinched, and
// a tap on a building opens its system.
TEST_F(PackedScripts, TheDemoMainSceneDragsPinchesPlaysAndLogsIn) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
    const fs::path content = dir_.Path() / "content";
    fs::create_directories(content);
    // Resources is needed here too, as this test uses the main scene and its music.
    for (const char* folder : {"Lua", "UI", "Resources"})
        fs::copy(fs::path(source) / "content" / folder, content / folder, fs::copy_options::recursive);
    // Written after the copy, so that this configuration replaces the one copied with Resources.
    // Only the copy in the temporary folder changes.
    dir_.Write("content/Resources/Config/packageConfig.json", R"({"luaKey": "Demo-Key-000015"})");
    // The channel given here is the one the login line further down names after "on".
    const auto run = testtools::RunTool(testtools::Binary("tools/pack/torvane-pack"),
                                        {"build", content.string(), (dir_.Path() / "out").string(), "--version",
                                         "1.0.0", "--url", "http://127.0.0.1:1/version.json", "--channel", "desktop"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    engine::Paths::SetPackagedFolder((dir_.Path() / "out").string());
    engine::Paths::SetAppDataFolder((dir_.Path() / "out").string());
    engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
    // With no output set, sound goes to the silent one, which records what would play. It is
    // emptied first, so the music found below can only come from this start-up.
    engine::Audio::SetOutput(nullptr);
    engine::Audio::Silent().Reset();
    // The native layer has to be in place before the scripts start, because they call it for the
    // SDK's start and login.
    engine::NativeBridge::SetCurrentActivity(engine::DesktopActivity::FromBuiltin());

    LuaMgr& host = *LuaMgr::Instance();
    ASSERT_TRUE(Eng().RunUntil([&] { return host.Started(); }, 10)) << "Main did not return";
    EXPECT_EQ(log_.Count(engine::LogType::Log, "GameMgr.Start: main scene placed, music    menu_theme"), 1);
    ASSERT_TRUE(engine::Audio::Silent().Music());
    EXPECT_EQ(engine::Audio::Silent().Music()->Name(), "menu_theme");
    EXPECT_TRUE(engine::Audio::Silent().MusicPlaying());

    // The round trip: InitSDK answers OnInitSuccess, which logs in; Login answers OnLoginSuccess.
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("Login.SdkInterface.OnLoginSuccess"); }, 120));
    EXPECT_EQ(log_.Count(engine::LogType::Log, "Login: logged in as    desktop-player-1    on    desktop"), 1);
    // No game server here: the login screen goes on offline and leaves the scene to the menu.
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("MainMenu.MenuPanel: shown"); }, 120));

    MainSceneMgr* mgr = MainSceneMgr::Instance();
    // Both are checked before use: the manager is a pointer that may be null, and its camera
    // reference may be empty.
    ASSERT_TRUE(mgr && mgr->CameraTran);
    engine::Transform* cam = mgr->CameraTran.Get();
    // Kept as a copy, because the camera moves during the drag and is compared with this place
    // afterwards.
    const engine::Vector3 home = cam->Position();
    // Centred across the screen but at a quarter of its height: 1280 x 720 would give (640, 180).
    const engine::Vector2 centre{engine::Screen::Width() / 2.f, engine::Screen::Height() / 4.f};
    engine::Input::PressPointer(centre);
    // Press and move each get their own frame, so the scene sees a pointer go down at one place
    // and then travel 60 pixels. Without the frames it would only see the final state.
    Eng().Frame();
    engine::Input::MovePointer(centre + engine::Vector2{-60, 0});  // to the left: the camera goes right
    Eng().Frame();
    engine::Input::ReleasePointer();
    // The camera glides on after the release, so the frames give that movement time to play out
    // before the position is checked.
    Eng().RunFrames(90);
    EXPECT_GT(cam->Position().x, home.x + 1) << "dragged";
    // A sideways drag must not change the height, and the check after it requires the glide to
    // stop inside the camera's rectangle.
    EXPECT_FLOAT_EQ(cam->Position().y, home.y);
    EXPECT_TRUE(MainSceneMgr::IsInRectArea(mgr->CameraRect, cam->Position()));

    engine::Camera* lens = cam->Owner()->GetComponent<engine::Camera>();
    const float fov = lens->fieldOfView;
    // Holding the left Alt key turns a one-pointer drag into a pinch, which lets a desktop test
    // the zoom. Moving 100 pixels to the right counts as spreading the fingers.
    engine::Input::PressKey(engine::KeyCode::LeftAlt);
    engine::Input::PressPointer(centre);
    Eng().Frame();
    engine::Input::MovePointer(centre + engine::Vector2{100, 0});
    Eng().Frame();
    engine::Input::ReleasePointer();
    engine::Input::ReleaseKey(engine::KeyCode::LeftAlt);
    Eng().Frame();
    EXPECT_LT(lens->fieldOfView, fov) << "pinched apart: zoomed in";
    // 30 is the narrowest view allowed, so the zoom may reach it but not pass it.
    EXPECT_GE(lens->fieldOfView, 30);

    // A tap on the arena, wherever the camera now shows it.
    const engine::Vector3 at =
        lens->WorldToScreenPoint(engine::SceneObject::Find("MainScene/Arena")->GetTransform()->Position());
    // Pressed and released at the same point, which makes it a tap and not a drag. The point is
    // worked out after the drag and the zoom, since both change where the arena appears on the
    // screen.
    engine::Input::PressPointer({at.x, at.y});
    Eng().Frame();
    engine::Input::ReleasePointer();
    Eng().Frame();
    // Exactly one, so neither the drag nor the pinch before it was taken for a tap on the arena.
    EXPECT_EQ(log_.Count(engine::LogType::Log, "MainMenu.IntoMain.OpenSystem    Arena"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
    EXPECT_EQ(log_.Count(engine::LogType::Warning), 0) << "the audio controller is a root, kept across scenes";
    // The silent output is reached through a static call and outlives this test's objects, so its
    // record is cleared again.
    engine::Audio::Silent().Reset();
}

// With --exit-on main a start-up that cannot reach Main ends the client at once, not zero, with
// one line saying why (rather than running on until --max-frames, or for ever).
TEST_F(PackedScripts, TheClientEndsNonZeroWhenTheScriptsCannotStart) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
    const fs::path content = dir_.Path() / "content";
    fs::create_directories(content);
    fs::copy(fs::path(source) / "content" / "Lua", content / "Lua", fs::copy_options::recursive);
    // A script that is found and loads, but whose Main raises an error. The error call stands on
    // the script's second line, which is where the ":2:" in the expected message comes from.
    dir_.Write("content/Lua/FrameWork/Broken.lua", "function Main()\n  error('no game today')\nend");
    dir_.Write("content/Resources/Config/packageConfig.json", R"({"luaKey": "Demo-Key-000015"})");
    const fs::path out = dir_.Path() / "out";
    const auto pack = testtools::RunTool(
        testtools::Binary("tools/pack/torvane-pack"),
        {"build", content.string(), out.string(), "--version", "1.0.0", "--url", "http://127.0.0.1:1/version.json"});
    ASSERT_EQ(pack.status, 0) << pack.err << pack.out;

    // Two different failures: a start script that does not exist, and one whose Main fails. Only
    // the end of each message is listed, because the second begins with the path of the temporary
    // folder.
    for (const auto& [main, line] : std::vector<std::pair<std::string, std::string>>{
             {"Nowhere", ": cannot find the script 'Nowhere'\n"},
             {"Broken", "/Res/Lua/FrameWork/Broken.lua:2: no game today\n"}}) {
        // The timeout command ends a client that keeps running after 60 seconds and then exits
        // with 124, so status 1 below can only mean that the client gave up by itself. Each run
        // gets its own data folder, so the first cannot influence the second.
        const auto run = testtools::RunTool(
            "timeout", {"60", testtools::Binary("src/app/torvane"), "--packaged", out.string(), "--app-data",
                        out.string(), "--data", (dir_.Path() / ("data-" + main)).string(), "--headless", "--fps", "0",
                        "--main", main, "--exit-on", "main"});
        EXPECT_EQ(run.status, 1) << main << "\n" << run.err;
        // One line of its own, saying why.
        const std::string head = "torvane: the scripts did not start: ";
        const auto at = run.err.find(head);
        ASSERT_NE(at, std::string::npos) << run.err;
        // Cuts out the one line, newline included: a head at 0 and a newline at 80 give 81
        // characters. If the newline is missing, the cut text does not end in one, so the
        // ends_with check fails.
        const std::string said = run.err.substr(at, run.err.find('\n', at) - at + 1);
        // The message must start a line, either at the very beginning of the error output or right
        // after a newline, and not hang on the end of other text.
        EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;
        EXPECT_TRUE(said.ends_with(line)) << said;
    }
}

}  // namespace
