// The main scene's camera in the player's window: mouse events from SDL pinch it (left Alt
// held) and drag it, and the frame on screen shows the zoom and the pan.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/transform.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "scene/main_scene_mgr.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"

namespace {

using engine::SceneObject;
using testsupport::Near;
using testsupport::Pixel;

// 600 x 600 window: the 720 x 1280 design area becomes 337.5 x 600 at x 131.25.
constexpr float kScale = 600.f / 1280.f;
constexpr float kLeft = (600.f - 720.f * kScale) / 2;
int WindowX(float designX) { return static_cast<int>(kLeft + designX * kScale); }
int WindowY(float designYFromTop) { return static_cast<int>(designYFromTop * kScale); }

class MainScenePlayerTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
        // A perspective camera 10 in front of a 2 x 2 green square, over red.
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        camera_ = cam->AddComponent<engine::Camera>();
        camera_->orthographic = false;
        camera_->fieldOfView = 60;
        camera_->backgroundColor = {1, 0, 0, 1};
        SceneObject* square = SceneObject::Create("square");
        square->AddComponent<engine::SpriteRenderer>()->sprite =
            engine::Sprite::Covering(std::make_shared<engine::Texture2D>(
                200, 200, std::vector<engine::Color32>(200 * 200, engine::Color32{0, 255, 0, 255})));
        SceneObject* holder = SceneObject::Create("MainSceneMgr");
        holder->SetActive(false);
        mgr_ = holder->AddComponent<MainSceneMgr>();
        mgr_->CameraTran = cam->GetTransform();
        mgr_->CameraRect = {{-5, 0, -15}, {5, 0, -15}, {-5, 0, -5}, {5, 0, -5}};
        mgr_->SpeedSwipe = 30;
        holder->SetActive(true);

        ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 600, 600));
        Eng().RunFrames(2);
    }
    void TearDown() override {
        window_.Close();
        EngineTest::TearDown();
    }
    void Push(SDL_Event e) {
        e.button.windowID = window_.SdlWindowId();
        SDL_PushEvent(&e);
        Eng().Frame();
    }
    void Key(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = window_.SdlWindowId();
        SDL_PushEvent(&e);
        Eng().Frame();
    }
    void Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_.SdlWindowId();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        Eng().Frame();
    }
    // The colour at a design point (x from the left, y from the top) of the next frame.
    Pixel Seen(float x, float y) {
        const std::string shot = (dir_.Path() / ("frame" + std::to_string(++shots_) + ".png")).string();
        window_.RequestScreenshot(shot);
        Eng().Frame();
        testsupport::Picture pic(shot);
        EXPECT_TRUE(pic.Ok());
        return pic.Ok() ? pic.At(WindowX(x), WindowY(y)) : Pixel{};
    }

    testsupport::XvfbDisplay display_;
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
    engine::Camera* camera_ = nullptr;
    MainSceneMgr* mgr_ = nullptr;
    int shots_ = 0;
};

TEST_F(MainScenePlayerTest, AMousePinchZoomsInAndADragPansTheView) {
    const Pixel red{255, 0, 0}, green{0, 255, 0};
    // 60 degrees: the square's half-width is 111 design pixels.
    EXPECT_TRUE(Near(Seen(360, 640), green)) << "the square in the middle";
    EXPECT_TRUE(Near(Seen(360 + 135, 640), red)) << "beside it";

    // Apart by 120 window pixels with left Alt held: a spread of 512 design pixels, 17 degrees.
    Key(SDL_KEYDOWN, SDLK_LALT);
    Button(SDL_MOUSEBUTTONDOWN, WindowX(360), WindowY(640));
    Motion(WindowX(360) + 120, WindowY(640));
    Button(SDL_MOUSEBUTTONUP, WindowX(360) + 120, WindowY(640));
    Key(SDL_KEYUP, SDLK_LALT);
    EXPECT_NEAR(camera_->fieldOfView, 60 - 512.f / 60 * 2, 1.5f);
    EXPECT_TRUE(Near(Seen(360 + 135, 640), green)) << "zoomed in, the square reaches here";

    // A drag to the right by 20 window pixels (43 design pixels): the camera glides 1.8 to the
    // left, the square goes right.
    Button(SDL_MOUSEBUTTONDOWN, WindowX(360), WindowY(640));
    Motion(WindowX(360) + 20, WindowY(640));
    Button(SDL_MOUSEBUTTONUP, WindowX(360) + 20, WindowY(640));
    Eng().RunFrames(120);
    EXPECT_NEAR(mgr_->CameraTran->Position().x, -1.78f, 0.1f);
    EXPECT_TRUE(Near(Seen(360, 640), red)) << "the middle is clear of the square";
    EXPECT_TRUE(Near(Seen(650, 640), green)) << "the square, panned to the right";
}

}  // namespace
