// The runner scene in the player's window, on an X server of the test's own: the HUD where the
// scene puts it (distance, radishes, the energy bar, the spin button), the input of a person
// (a click, a finger or space jumps, a held button glides, a press on the spin button spins),
// and the end screen, whose revive and new-run buttons are pressed with the mouse.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/player/player_window.h"
#include "land_fixture.h"
#include "runner/land/runner_death_screen.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runner_scene.h"
#include "runner/land/runway_content.h"
#include "support/picture.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Near;
using testsupport::Pixel;

// The scene's placeholder colours.
constexpr Pixel kRadish{240, 120, 40}, kBar{250, 200, 30}, kButton{250, 80, 80}, kRevive{77, 184, 89},
    kRenew{64, 128, 230}, kBox{36, 31, 51};
// The energy bar's fill area: x 434 to 846, y 30 to 50 from the top.
constexpr int kBarLeft = 434, kBarWidth = 412, kBarY = 40;

bool Light(Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }

class RunnerPlayerPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        const char* source = std::getenv("TORVANE_SOURCE_DIR");
        ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
        engine_ = std::make_unique<engine::Engine>();
        engine::Paths::SetWritableDataFolder(dir_.Str());
        engine::PhysicsWorld2D::Reset();
        RunnerLayout::Use(true);
        engine::Input::Reset();
        engine::Random::InitState(11);
        const auto roots = RunnerScene::Load((fs::path(source) / "content/Runner/Art").string());
        ASSERT_EQ(roots.size(), 1u);
        game_ = GamePlayControl::This();
        ASSERT_NE(game_, nullptr);
        rabbit_ = game_->mRabbit.Get();
        ASSERT_NE(rabbit_, nullptr);
        auto* screen = engine::SceneObject::Find("Canvas/DeathScreen");
        ASSERT_NE(screen, nullptr);
        death_ = screen->GetComponent<RunnerDeathScreen>();
        ASSERT_NE(death_, nullptr);

        // A window of the design size: one window pixel per design pixel.
        ASSERT_TRUE(testsupport::OpenSilentWindow(window_, *engine_, 1280, 720));
        Frames(60);  // the rabbit has landed on the ground
        ASSERT_TRUE(rabbit_->mbGround);
        ASSERT_EQ(log_.Count(engine::LogType::Error), 0) << log_.Messages().front().text;
    }
    void TearDown() override {
        window_.Close();
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::Reset();
    }

    void Frames(int n) { engine_->RunFrames(n); }
    void Push(SDL_Event e) {
        SDL_PushEvent(&e);
        engine_->Frame();
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window_.SdlWindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Click(int x, int y) {
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        engine_->Frame();  // the event system sees the release a frame after the window
    }
    void Key(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window_.SdlWindowId();
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    void Finger(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = window_.SdlWindowId();
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 3;
        e.tfinger.x = static_cast<float>(x) / 1280.f;
        e.tfinger.y = static_cast<float>(y) / 720.f;
        e.tfinger.pressure = 1;
        Push(e);
    }
    // The next frame as the window shows it.
    std::unique_ptr<testsupport::Picture> Shot() {
        const std::string path = (dir_.Path() / ("frame" + std::to_string(++shots_) + ".png")).string();
        window_.RequestScreenshot(path);
        engine_->Frame();
        auto pic = std::make_unique<testsupport::Picture>(path);
        EXPECT_TRUE(pic->Ok()) << path;
        return pic;
    }
    bool Jumped() {
        return engine_->RunUntil([&] { return rabbit_->mbJump && !rabbit_->mbGround; }, 20);
    }
    bool Landed() {
        return engine_->RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 240);
    }
    void Die() {
        rabbit_->RabbitDeath2();  // an obstacle hit
        Frames(2);
        ASSERT_FALSE(game_->mbDie);
    }

    testsupport::XvfbDisplay display_{1400, 900};
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    engine::PlayerWindow window_;
    GamePlayControl* game_ = nullptr;
    RabbitCharacter* rabbit_ = nullptr;
    RunnerDeathScreen* death_ = nullptr;
    int shots_ = 0;
};

TEST_F(RunnerPlayerPixelsTest, TheHudShowsDistanceRadishesTheEnergyBarAndTheSpinButton) {
    RadishControl* radish = UIControl::This()->GetRadish();
    RoleDistance* distance = UIControl::This()->GetDistance();
    ASSERT_TRUE(radish && distance);
    Frames(60);
    radish->AddRadish();  // at least one unit in the bar, whatever the run picked up
    auto pic = Shot();
    ASSERT_TRUE(pic->Ok());
    EXPECT_GT(distance->GetLenght(), 1);
    EXPECT_NE(distance->muLabel->GetText(), "0M");
    // The labels' light text on the top left, the radish spot beside the count.
    EXPECT_GT(pic->Count(24, 14, 344, 58, Light), 40) << "the distance label";
    EXPECT_GT(pic->Count(110, 60, 350, 100, Light), 15) << "the radish label";
    EXPECT_TRUE(Near(pic->At(80, 80), kRadish)) << "the radish spot";
    // The bar filled as far as the energy, dark beyond it.
    const int end = kBarLeft + static_cast<int>(kBarWidth * radish->mfEnergy);
    EXPECT_TRUE(Near(pic->At(kBarLeft + 4, kBarY), kBar));
    EXPECT_TRUE(Near(pic->At(end - 4, kBarY), kBar));
    EXPECT_LT(pic->At(end + 6, kBarY).Brightness(), 60);
    EXPECT_FALSE(Near(pic->At(1200, 640), kButton)) << "no spin button before the bar is full";

    // A full bar shows the spin button on the bottom right.
    while (radish->miRadish < 12) radish->AddRadish();
    pic = Shot();
    EXPECT_TRUE(Near(pic->At(840, kBarY), kBar));
    EXPECT_TRUE(Near(pic->At(1200, 640), kButton));
    EXPECT_TRUE(Near(pic->At(1145, 585), kButton));

    // A breaking obstacle flashes the screen white, clear again a moment later.
    auto* flash = engine::SceneObject::Find("Canvas/Game/flashPanel")->GetComponent<FlashScript>();
    ASSERT_NE(flash, nullptr);
    flash->PlayFlashAnim();
    EXPECT_GT(Shot()->At(640, 250).Brightness(), 240);
    Frames(30);
    EXPECT_TRUE(Near(Shot()->At(1000, 250), Pixel{170, 210, 240})) << "the sky behind, clear of the flash";
}

TEST_F(RunnerPlayerPixelsTest, AClickAFingerOrSpaceJumpsAndAHeldButtonGlides) {
    game_->GamePuase();  // the ground stands still: no obstacle comes while the test jumps
    struct Case {
        const char* what;
        std::function<void()> press, release;
    };
    const Case cases[] = {
        {"left click", [&] { Mouse(SDL_MOUSEBUTTONDOWN, 700, 300); }, [&] { Mouse(SDL_MOUSEBUTTONUP, 700, 300); }},
        {"finger", [&] { Finger(SDL_FINGERDOWN, 700, 300); }, [&] { Finger(SDL_FINGERUP, 700, 300); }},
        {"space", [&] { Key(SDL_KEYDOWN, SDLK_SPACE); }, [&] { Key(SDL_KEYUP, SDLK_SPACE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float y = rabbit_->GetTransform()->Position().y;
        c.press();
        c.release();
        ASSERT_TRUE(Jumped());
        Frames(5);
        EXPECT_GT(rabbit_->GetTransform()->Position().y, y + 0.05f);
        EXPECT_FALSE(rabbit_->mbSan) << "a tap does not glide";
        ASSERT_TRUE(Landed());
    }

    // Held through the fall: the rabbit glides down slowly (drag 10 keeps it near 1 unit/s).
    Mouse(SDL_MOUSEBUTTONDOWN, 700, 300);
    ASSERT_TRUE(Jumped());
    ASSERT_TRUE(engine_->RunUntil([&] { return rabbit_->mbSan; }, 120));
    Frames(10);
    const float y0 = rabbit_->GetTransform()->Position().y;
    Frames(6);
    EXPECT_LT((y0 - rabbit_->GetTransform()->Position().y) / 0.1f, 1.5f);
    Mouse(SDL_MOUSEBUTTONUP, 700, 300);
    ASSERT_TRUE(Landed());
    EXPECT_FALSE(rabbit_->mbSan);
}

TEST_F(RunnerPlayerPixelsTest, APressOnTheSpinButtonSpinsWhenTheBarIsFull) {
    RadishControl* radish = UIControl::This()->GetRadish();
    while (radish->miRadish < 12) radish->AddRadish();
    ASSERT_TRUE(rabbit_->mbRotateSwitch);
    Mouse(SDL_MOUSEBUTTONDOWN, 1200, 640);
    ASSERT_TRUE(engine_->RunUntil([&] { return rabbit_->mbRotate; }, 5));
    Mouse(SDL_MOUSEBUTTONUP, 1200, 640);
    EXPECT_EQ(radish->miRadish, 0) << "the energy is spent";
    EXPECT_TRUE(engine_->RunUntil([&] { return game_->mGroundOver->mbSpeedUp; }, 60));
    auto pic = Shot();
    EXPECT_FALSE(Near(pic->At(1200, 640), kButton)) << "the button goes with the energy";
    EXPECT_LT(radish->mfEnergy, 0.5f);
    EXPECT_LT(pic->At(800, kBarY).Brightness(), 60) << "the bar was emptied";
}

TEST_F(RunnerPlayerPixelsTest, TheEndScreenRevivesOrStartsANewRunByMouse) {
    auto pic = Shot();
    EXPECT_FALSE(Near(pic->At(400, 380), kBox)) << "no end screen while running";
    Frames(120);
    Die();
    pic = Shot();
    EXPECT_TRUE(death_->Shown());
    EXPECT_TRUE(Near(pic->At(400, 380), kBox)) << "the end screen's box";
    EXPECT_TRUE(Near(pic->At(420, 440), kRevive)) << "the revive button";
    EXPECT_TRUE(Near(pic->At(860, 440), kRenew)) << "the new-run button";
    EXPECT_GT(pic->Count(340, 180, 940, 290, [](Pixel p) { return p.r > 200 && p.g > 170 && p.b < 120; }), 100)
        << "the title";
    EXPECT_EQ(death_->title->GetText(), "Crashed!");
    const std::string shown = UIControl::This()->GetDistance()->muLabel->GetText();
    EXPECT_EQ(death_->score->GetText().rfind(shown, 0), 0u) << death_->score->GetText();
    EXPECT_GT(pic->Count(340, 290, 940, 340, Light), 50) << "the score line";

    // Revive: the run goes on from where it ended, the distance keeps counting.
    const int length = UIControl::This()->GetDistance()->GetLenght();
    Click(500, 460);
    EXPECT_FALSE(death_->Shown());
    EXPECT_TRUE(game_->mbDie);
    EXPECT_TRUE(game_->mGroundOver->mGamePlay);
    Frames(120);
    EXPECT_FALSE(rabbit_->mbDieTag);
    EXPECT_TRUE(rabbit_->mbGround);
    EXPECT_GT(UIControl::This()->GetDistance()->GetLenght(), length);
    pic = Shot();
    EXPECT_FALSE(Near(pic->At(400, 380), kBox)) << "the end screen is gone";

    // Again: a new run from the start, the counters back at zero.
    Die();
    Frames(2);
    ASSERT_TRUE(death_->Shown());
    Click(780, 460);
    EXPECT_FALSE(death_->Shown());
    EXPECT_TRUE(game_->mbDie);
    EXPECT_EQ(UIControl::This()->GetRadish()->GetRadish(), 0);
    EXPECT_EQ(UIControl::This()->GetRadish()->mnlLabel->GetText(), "0");
    EXPECT_LT(UIControl::This()->GetDistance()->GetLenght(), 3);
    Frames(120);
    EXPECT_FALSE(rabbit_->mbDieTag);
    EXPECT_TRUE(rabbit_->mbGround);
    pic = Shot();
    EXPECT_FALSE(Near(pic->At(400, 380), kBox));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

}  // namespace
