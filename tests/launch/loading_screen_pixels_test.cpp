// The loading screen as the player's window shows it, on an X server of the test's own: the
// update offer's panel, message and button, then the progress bar half full, read back from
// screenshots at known pixels.
#include <gtest/gtest.h>

#include "engine/player/player_window.h"
#include "engine/render/screen.h"
#include "engine/ui/text.h"
#include "launch/launch_manager.h"
#include "launch/launch_scene.h"
#include "launch/loading_ui.h"
#include "launch_fixture.h"
#include "support/picture.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"

namespace {

using testsupport::Near;
using testsupport::Picture;
using testsupport::Pixel;

// 600 x 600 window: the 720 x 1280 design area is 337.5 x 600 at x 131.25, bars beside it.
constexpr float kScale = 600.f / 1280.f;
constexpr float kLeft = (600.f - 720.f * kScale) / 2;
int X(float designX) { return static_cast<int>(kLeft + designX * kScale); }
int Y(float designYDown) { return static_cast<int>(designYDown * kScale); }

// Glyph pixels: the texts are white on dark panels.
bool Bright(Pixel p) { return p.Brightness() > 150; }

class LoadingScreenPixels : public ::testing::Test, public launchtest::LaunchEnv {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
        Eng().RegisterScene("LaunchScene", [this](engine::Scene&) { ui_ = BuildLaunchScreen(); });
        Eng().LoadSceneNow("LaunchScene");
        ASSERT_TRUE(ui_);
        // The intro's layer covers everything for its first seconds; these pictures are of the
        // screen's states behind it.
        ui_->bg1->SetActive(false);
        ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 600, 600));
    }
    void TearDown() override { window_.Close(); }

    std::string Shot(const std::string& name) {
        Eng().RunFrames(2);
        const std::string path = (dir_.Path() / name).string();
        window_.RequestScreenshot(path);
        Eng().Frame();
        return path;
    }

    testsupport::XvfbDisplay display_;
    engine::PlayerWindow window_;
    LoadingUI* ui_ = nullptr;
};

TEST_F(LoadingScreenPixels, TheUpdateOfferAndThenTheProgressBarAreDrawn) {
    LaunchManager::Instance()->maxLength = 12 * 1048576;
    ui_->ShowUiByStyle(LAUNCH_STYLE::UPDATE);
    Picture offer(Shot("offer.png"));
    ASSERT_TRUE(offer.Ok());
    const Pixel black{0, 0, 0}, backdrop{18, 23, 36}, panel{40, 50, 70}, confirm{61, 153, 82};
    EXPECT_TRUE(Near(offer.At(20, 300), black)) << "left bar";
    EXPECT_TRUE(Near(offer.At(585, 300), black)) << "right bar";
    EXPECT_TRUE(Near(offer.At(X(30), Y(200)), backdrop, 6)) << "the screen's backdrop";
    // The panel: 600 x 380 in the middle (design x 60..660, y 450..830 from the top).
    EXPECT_TRUE(Near(offer.At(X(70), Y(640)), panel, 6)) << "the dialog panel";
    // The confirm button: 200 x 72 centred at (360, 760), its caption in the middle.
    EXPECT_TRUE(Near(offer.At(X(272), Y(760)), confirm, 6)) << "the confirm button";
    EXPECT_GT(offer.Count(X(300), Y(730), X(420), Y(790), Bright), 10) << "the button's caption";
    // The message in the panel's upper part (x 80..640, y 450..594), the size line under it;
    // no glyph strays onto the backdrop above the panel.
    EXPECT_GT(offer.Count(X(80), Y(450), X(640), Y(594), Bright), 40) << "the message";
    EXPECT_GT(offer.Count(X(80), Y(594), X(640), Y(648), Bright), 10) << "the download size";
    EXPECT_EQ(offer.Count(X(0), Y(300), X(720), Y(445), Bright), 0) << "the backdrop above the panel";
    EXPECT_EQ(ui_->showText->GetText(), "12.00MB");

    ui_->InitUi();
    ui_->ShowProgress();
    ui_->UpdateProgress(0.5f);
    Picture progress(Shot("progress.png"));
    ASSERT_TRUE(progress.Ok());
    // The bar: design x 50..670 at y 1046..1074 from the top, filled from the left.
    const Pixel fill{77, 184, 255}, track{51, 56, 69};
    EXPECT_TRUE(Near(progress.At(X(205), Y(1060)), fill, 6)) << "the filled quarter";
    EXPECT_TRUE(Near(progress.At(X(350), Y(1060)), fill, 6)) << "just below half";
    EXPECT_TRUE(Near(progress.At(X(370), Y(1060)), track, 6)) << "just above half";
    EXPECT_TRUE(Near(progress.At(X(515), Y(1060)), track, 6)) << "the empty three quarters";
    EXPECT_GT(progress.Count(X(50), Y(1004), X(670), Y(1046), Bright), 10) << "the percent above the bar";
    EXPECT_TRUE(Near(progress.At(X(70), Y(640)), backdrop, 6)) << "the panel is gone";
}

}  // namespace
