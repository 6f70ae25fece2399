// The debug console in the player's window, on an X server of the test's own: its window and
// its text are drawn over the game, and its key takes them away again.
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
#include "support/xvfb_display.h"

namespace {

using testsupport::Near;
using testsupport::Pixel;
using testsupport::Picture;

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
        engine::PlayerOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.sound = false;
        std::string error;
        ASSERT_TRUE(window_.Open(Eng(), o, error)) << error;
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

}  // namespace
