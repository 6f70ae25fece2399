// The demo's screens in the player's window on an X server of the test's own, clicked through
// with the mouse: the login screen, the main menu, the settings, and the runner entered from the
// menu and left with Escape. Each screenshot is checked at known pixels of the window (720 x
// 1280, the menu's design size).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "demo_content.h"
#include "engine/audio/audio_controller.h"
#include "engine/audio/silent_audio.h"
#include "engine/core/process_reset.h"
#include "engine/input/input.h"
#include "engine/player/player_window.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/screen.h"
#include "engine/ui/event_system.h"
#include "lua/lua_mgr.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"

using testsupport::Near;
using testsupport::Pixel;

namespace {

class DemoScreensTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
    }
    void TearDown() override {
        window_.Close();
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    // The demo packed (with the runner or without) and in use.
    void UseDemo(bool withRunner) {
        ASSERT_TRUE(testtools::PackDemo(dir_.Path(), withRunner));
        testtools::UseDemo(dir_.Path());
    }
    // Once the scripts have started, the window opens in the menu's portrait size (before the
    // SDK has answered, as the client's is open from the start; its focus reaches the scripts
    // once they run) and the login screen comes up offline.
    void OpenWindowAtLogin() {
        LuaMgr& host = *LuaMgr::Instance();
        ASSERT_TRUE(Eng().RunUntil([&] { return host.Started(); }, 10)) << "Main did not return";
        ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 720, 1280));
        ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("Login.LoginPanel:    离线模式"); }, 120));
    }
    // A click of the left button at a design point (x from the left, y from the top).
    void Click(int x, int y) {
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.windowID = window_.SdlWindowId();
                e.motion.x = x;
                e.motion.y = y;
            } else {
                e.button.windowID = window_.SdlWindowId();
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = x;
                e.button.y = y;
            }
            SDL_PushEvent(&e);
            Eng().Frame();
        }
        Eng().Frame();
    }
    std::string Shot(const std::string& name) {
        const std::string shot = (dir_.Path() / (name + ".png")).string();
        window_.RequestScreenshot(shot);
        Eng().Frame();
        return shot;
    }
    testsupport::XvfbDisplay display_{800, 1400};
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

struct Spot {
    const char* what;
    int x, y;  // design point, y from the top
    Pixel want;
};

void ExpectSpots(const testsupport::Picture& pic, std::initializer_list<Spot> spots) {
    for (const Spot& s : spots) EXPECT_TRUE(Near(pic.At(s.x, s.y), s.want, 10)) << s.what;
}

TEST_F(DemoScreensTest, LoginScreenThenMainMenuThenSettingsWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(UseDemo(false));
    // The game scene as the client makes it: an event system for the pointer, then the scripts.
    engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    ASSERT_NO_FATAL_FAILURE(OpenWindowAtLogin());
    Eng().RunFrames(60);
    EXPECT_FALSE(log_.Contains("MainMenu.MenuPanel: shown")) << "with a window the player clicks to go on";

    const Pixel green{41, 107, 71}, orange{242, 153, 38}, yellow{255, 230, 89};
    {
        testsupport::Picture pic(Shot("login"));
        ASSERT_TRUE(pic.Ok()) << IMG_GetError();
        ASSERT_EQ(pic.Width(), 720);
        ExpectSpots(pic, {
                             {"the background, top left", 20, 20, green},
                             {"the background, bottom right", 700, 1260, green},
                             {"the enter button, its left end", 200, 940, orange},
                             {"the enter button, its right end", 520, 940, orange},
                             {"above the enter button", 360, 870, green},
                         });
        const auto isYellow = [&](Pixel p) { return Near(p, yellow, 30); };
        EXPECT_GT(pic.Count(100, 240, 620, 380, isYellow), 500) << "the title's glyphs";
        const auto white = [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
        EXPECT_GT(pic.Count(100, 550, 620, 610, white), 100) << "the status line";
        EXPECT_GT(pic.Count(250, 900, 470, 980, white), 100) << "the button's text";
    }

    Click(360, 940);  // 进入游戏
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("MainMenu.MenuPanel: shown"); }, 10));
    Eng().RunFrames(3);
    const Pixel banner{31, 41, 77}, blue{51, 102, 179}, purple{153, 89, 153}, grey{128, 128, 128};
    {
        testsupport::Picture pic(Shot("menu"));
        ASSERT_TRUE(pic.Ok()) << IMG_GetError();
        ExpectSpots(pic, {
                             {"the banner", 20, 20, banner},
                             {"the banner's bottom", 20, 215, banner},
                             {"技能与进度", 400, 1060, blue},
                             {"组件展示", 60, 1200, purple},
                             {"设置", 400, 1200, grey},
                         });
        // The runner's entry is greyed out: its green shows faintly over the scene.
        EXPECT_FALSE(Near(pic.At(60, 1060), {51, 153, 51}, 10)) << "开始跑酷 greyed out";
        EXPECT_FALSE(Near(pic.At(360, 600), green, 10)) << "the login screen is gone";
    }

    Click(400, 1200);  // 设置
    ASSERT_TRUE(log_.Contains("MainMenu.SettingsPanel: open"));
    const Pixel on{51, 153, 77}, off{140, 51, 51};
    {
        testsupport::Picture pic(Shot("settings"));
        ASSERT_TRUE(pic.Ok());
        ExpectSpots(pic, {{"music on", 170, 490, on}, {"sound on", 170, 640, on}});
    }
    Click(170, 490);  // 音乐：开 -> 关
    {
        testsupport::Picture pic(Shot("settings-off"));
        ASSERT_TRUE(pic.Ok());
        ExpectSpots(pic, {{"music off", 170, 490, off}, {"sound still on", 170, 640, on}});
    }
    EXPECT_EQ(engine::PrefStore::Shared().GetInt("Settings.MusicOn", -1), 0);
    Click(360, 940);  // 返回
    EXPECT_TRUE(log_.Contains("MainMenu.SettingsPanel: closed"));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
    for (const auto& m : log_.Messages())
        if (m.type == engine::LogType::Error) ADD_FAILURE() << m.text;
    engine::Audio::Silent().Reset();
}

// The runner entered from the menu with a click on its entry: its landscape picture is
// letterboxed into the portrait window the menu had (bars above and below), the pointer lands
// on the runner's design points, and Escape brings the menu back over the whole window.
TEST_F(DemoScreensTest, TheRunnerEnteredByAClickIsLetterboxedAndEscapeBringsTheMenuBackWhole) {
    ASSERT_NO_FATAL_FAILURE(UseDemo(true));
    testtools::RegisterGameScene(Eng());
    ASSERT_TRUE(Eng().LoadSceneNow("GameScene"));
    ASSERT_NO_FATAL_FAILURE(OpenWindowAtLogin());
    Eng().RunFrames(10);
    Click(360, 940);  // 进入游戏
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("MainMenu.MenuPanel: runner    ready"); }, 10));
    Eng().RunFrames(3);

    Click(195, 1060);  // 开始跑酷
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Contains("MainMenu.IntoMain: in the runner"); }, 30));
    EXPECT_EQ(engine::Screen::Width(), 1280);
    EXPECT_EQ(engine::Screen::Height(), 720);
    Eng().RunFrames(30);
    // 1280 x 720 into 720 x 1280: 720 x 405 from y 437.5 down, a design pixel 0.5625 of a window's.
    const auto window = [](int x, int y) { return std::pair{x * 9 / 16, 437 + y * 9 / 16}; };
    const Pixel black{0, 0, 0}, scenery{170, 210, 240}, ground{120, 84, 48}, rabbit{250, 250, 250}, chaser{200, 30, 30};
    {
        testsupport::Picture pic(Shot("runner"));
        ASSERT_TRUE(pic.Ok()) << IMG_GetError();
        ASSERT_EQ(pic.Width(), 720);
        ASSERT_EQ(pic.Height(), 1280);
        const struct {
            const char* what;
            std::pair<int, int> at;  // window pixel
            Pixel want;
        } spots[] = {
            {"the bar above", {360, 200}, black},
            {"the bar above, at the picture's edge", {360, 434}, black},
            {"the bar below, at the picture's edge", {360, 845}, black},
            {"the bar below", {360, 1200}, black},
            {"the scenery", window(1150, 300), scenery},
            {"the rabbit", window(540, 560), rabbit},
            {"the ground below it", window(900, 660), ground},
            {"the chaser at the left edge", window(20, 560), chaser},
        };
        for (const auto& s : spots) EXPECT_TRUE(Near(pic.At(s.at.first, s.at.second), s.want, 10)) << s.what;
        EXPECT_EQ(pic.Count(0, 0, 720, 434, [](Pixel p) { return p.Brightness() > 0; }), 0) << "the bar above";
        EXPECT_EQ(pic.Count(0, 845, 720, 1280, [](Pixel p) { return p.Brightness() > 0; }), 0) << "the bar below";
    }
    // A click in the middle of the picture is the middle of the runner's design.
    Click(360, 640);
    EXPECT_NEAR(engine::Input::PointerPosition().x, 640, 2);
    EXPECT_NEAR(engine::Input::PointerPosition().y, 360, 2);

    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window_.SdlWindowId();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        Eng().Frame();
    }
    ASSERT_TRUE(Eng().RunUntil([&] { return log_.Count(engine::LogType::Log, "MainMenu.MenuPanel: shown") == 2; }, 30));
    EXPECT_EQ(engine::Screen::Width(), 720);
    EXPECT_EQ(engine::Screen::Height(), 1280);
    Eng().RunFrames(3);
    {
        testsupport::Picture pic(Shot("menu-again"));
        ASSERT_TRUE(pic.Ok()) << IMG_GetError();
        const Pixel banner{31, 41, 77}, green{51, 153, 51}, blue{51, 102, 179}, grey{128, 128, 128};
        ExpectSpots(pic, {
                             {"the banner, top left", 20, 20, banner},
                             {"the banner, top right", 700, 20, banner},
                             {"开始跑酷, now ready", 60, 1060, green},
                             {"技能与进度", 400, 1060, blue},
                             {"设置", 400, 1200, grey},
                         });
    }
    // The menu's entries take clicks where they are drawn again.
    Click(400, 1200);  // 设置
    EXPECT_TRUE(log_.Contains("MainMenu.SettingsPanel: open"));
    for (const auto& m : log_.Messages())
        if (m.type == engine::LogType::Error) ADD_FAILURE() << m.text;
    engine::Audio::Silent().Reset();
}

}  // namespace
