// The debug console in the player's window, on an X server of the test's own: its window and
// its text are drawn over the game, and its key takes them away again; while its command line
// has the keyboard, what is typed there never reaches the game's key queries.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "logsystem/debug_console.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"

namespace {

using testsupport::Near;
using testsupport::Picture;
using testsupport::Pixel;

// A 360 x 640 window shows the 720 x 1280 design screen at half size, without bars.
constexpr int kWidth = 360, kHeight = 640;

class DebugConsolePixels : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
        engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>()->backgroundColor = {1, 0, 0, 1};
        ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), kWidth, kHeight));
    }
    void TearDown() override {
        window_.Close();
        EngineTest::TearDown();
    }
    std::string Shot(const std::string& name) {
        const std::string path = (dir_.Path() / name).string();
        window_.RequestScreenshot(path);
        Eng().Frame();
        return path;
    }

    testsupport::XvfbDisplay display_;
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

TEST_F(DebugConsolePixels, TheConsoleIsDrawnOverTheGameAndItsKeyHidesIt) {
    LogSystem::DebugConsole* console = LogSystem::DebugConsole::Place();
    for (int i = 0; i < 20; ++i) engine::Log::Info("a line of the log, number " + std::to_string(i));
    Eng().RunFrames(3);
    const Pixel red{255, 0, 0};
    const auto notRed = [&](Pixel p) { return !Near(p, red, 40); };
    {
        Picture pic(Shot("shown.png"));
        ASSERT_TRUE(pic.Ok());
        ASSERT_EQ(pic.Width(), kWidth);
        // Outside the console's window (the bottom 5% of the screen) the game shows.
        EXPECT_TRUE(Near(pic.At(kWidth / 2, kHeight - 8), red)) << "below the console";
        // Inside it, the window's background covers the game almost everywhere...
        const int inside = pic.Count(20, 80, kWidth - 20, kHeight - 80, notRed);
        EXPECT_GT(inside, (kWidth - 40) * (kHeight - 160) * 8 / 10);
        // ...and the log's lines are drawn as bright text in its list.
        const int text = pic.Count(10, 70, kWidth - 10, kHeight / 2, [](Pixel p) { return p.Brightness() > 180; });
        EXPECT_GT(text, 200) << "no text in the log list";
    }
    engine::Input::PressKey(console->toggleKey);
    Eng().Frame();
    engine::Input::ReleaseKey(console->toggleKey);
    Eng().Frame();
    {
        Picture pic(Shot("hidden.png"));
        ASSERT_TRUE(pic.Ok());
        EXPECT_LT(pic.Count(20, 80, kWidth - 20, kHeight - 80, notRed), 50) << "the console is still drawn";
    }
}

// What the game sees of the keyboard each frame.
struct KeyWatcher : engine::Component {
    int downs = 0;
    void Update() override {
        if (engine::Input::GetKeyDown(engine::KeyCode::H)) ++downs;
    }
};

TEST_F(DebugConsolePixels, TypingOnTheCommandLineKeepsTheKeysFromTheGame) {
    LogSystem::DebugConsole::Place();
    auto* watcher = engine::SceneObject::Create("game")->AddComponent<KeyWatcher>();
    Eng().RunFrames(2);
    SDL_Window* sdl = SDL_GetWindowFromID(window_.SdlWindowId());
    ASSERT_NE(sdl, nullptr);
    const auto push = [&](SDL_Event e) { SDL_PushEvent(&e); };
    const auto click = [&](int x, int y) {
        SDL_WarpMouseInWindow(sdl, x, y);
        Eng().RunFrames(2);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = window_.SdlWindowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            push(e);
            Eng().RunFrames(2);
        }
    };
    const auto key = [&](SDL_Keycode sym, SDL_Scancode code, const char* text) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event k{};
            k.type = type;
            k.key.windowID = window_.SdlWindowId();
            k.key.keysym.sym = sym;
            k.key.keysym.scancode = code;
            k.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            push(k);
            if (type == SDL_KEYDOWN && text) {
                SDL_Event t{};
                t.type = SDL_TEXTINPUT;
                t.text.windowID = window_.SdlWindowId();
                SDL_strlcpy(t.text.text, text, sizeof t.text.text);
                push(t);
            }
            // Dear ImGui sees a key held at the frame's start: down and up a frame apart.
            Eng().RunFrames(2);
        }
    };
    // The command line lies across the console's bottom part: design y 1140..1176 of 1280.
    click(kWidth / 2, 1158 * kHeight / 1280);
    EXPECT_TRUE(engine::Input::KeyboardCaptured()) << "the command line has the keyboard";
    key(SDLK_h, SDL_SCANCODE_H, "h");
    key(SDLK_h, SDL_SCANCODE_H, "h");
    EXPECT_EQ(watcher->downs, 0) << "the game saw the keys typed on the command line";
    EXPECT_TRUE(engine::Input::InputString().empty()) << "the console's text is its own";
    key(SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Warning, "Unknown command \"hh\""), 1) << "what was typed ran as a command";

    // A click on the game above the console takes the keyboard away from it.
    click(kWidth / 2, 10);
    Eng().RunFrames(2);  // Dear ImGui tells a frame later that its field let go
    EXPECT_FALSE(engine::Input::KeyboardCaptured());
    key(SDLK_h, SDL_SCANCODE_H, "h");
    EXPECT_EQ(watcher->downs, 1);
}

}  // namespace
