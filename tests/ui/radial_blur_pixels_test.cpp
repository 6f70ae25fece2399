// The radial blur as the camera's image effect in the player, on an X server of the test's
// own: a white square in the middle of a black screen keeps its middle, and its edges are
// smeared along the lines to the centre, while the effect is on; sharp again once it is off.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/asset/sprite.h"
#include "engine/core/transform.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"
#include "ui/image_effects.h"

namespace {

using engine::Color32;
using engine::SceneObject;
using testsupport::Pixel;

class RadialBlurPixelsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
    }
    void TearDown() override {
        window_.Close();
        EngineTest::TearDown();
    }
    std::string Shot(const char* name) {
        const std::string path = (dir_.Path() / name).string();
        window_.RequestScreenshot(path);
        Eng().Frame();
        return path;
    }
    testsupport::XvfbDisplay display_{800, 1400};
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

TEST_F(RadialBlurPixelsTest, TheEdgesBlurTowardsTheCentreWithTheEffectOnAndStaySharpWithItOff) {
    // 100 design pixels per unit, the world origin at the screen's centre (360, 640): the
    // square covers x 120..600 and y 400..880 of the 720 x 1280 design area.
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform()->SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 6.4f;
    camera->backgroundColor = {0, 0, 0, 1};
    auto* blur = cam->AddComponent<RadialBlurEffect>();
    SceneObject* square = SceneObject::Create("square");
    auto* r = square->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Covering(
        std::make_shared<engine::Texture2D>(480, 480, std::vector<Color32>(480u * 480u, Color32{255, 255, 255, 255})));

    ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 720, 1280));
    Eng().RunFrames(1);
    testsupport::Picture on(Shot("on.png"));
    blur->SetEnabled(false);
    Eng().RunFrames(1);
    testsupport::Picture off(Shot("off.png"));
    ASSERT_TRUE(on.Ok() && off.Ok()) << IMG_GetError();
    ASSERT_EQ(on.Width(), 720);

    // Rows of the picture count from the top, like the design area's draw lists.
    const Pixel white{255, 255, 255}, black{0, 0, 0};
    struct Spot {
        const char* what;
        int x, y;
        bool blurred;  // grey with the effect on; otherwise as sharp as without it
        Pixel sharp;
    };
    const Spot spots[] = {
        {"the centre", 360, 640, false, white},
        {"just right of the right edge", 608, 640, true, black},
        // Its samples lie further in, on the way to the centre: it stays white.
        {"just inside the right edge", 594, 640, false, white},
        {"just above the top edge", 360, 392, true, black},
        {"just left of the left edge", 111, 640, true, black},
        {"a far corner", 700, 60, false, black},
        {"the square's inner part", 360, 500, false, white},
    };
    for (const Spot& s : spots) {
        EXPECT_TRUE(testsupport::Near(off.At(s.x, s.y), s.sharp, 2)) << s.what << ", effect off";
        const Pixel p = on.At(s.x, s.y);
        if (s.blurred) {
            EXPECT_GT(p.Brightness(), 30) << s.what;
            EXPECT_LT(p.Brightness(), 225) << s.what;
        } else {
            EXPECT_TRUE(testsupport::Near(p, s.sharp, 8)) << s.what;
        }
    }
    // The smear fades with the distance from the edge, and is even about the centre: the left
    // edge's mirror pixel is as grey as the right one's.
    EXPECT_GT(on.At(604, 640).Brightness(), on.At(620, 640).Brightness());
    EXPECT_NEAR(on.At(608, 640).Brightness(), on.At(719 - 608, 640).Brightness(), 6);
}

}  // namespace
