// The player's window on an X server of the test's own: what the frame looks like on screen
// (read back from the screenshot PNG) and how window events reach the engine.
#include "engine/player/player_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/asset/sprite.h"
#include "engine/core/transform.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "support/xvfb_display.h"

namespace {

using engine::Color32;
using engine::SceneObject;
using engine::Vector3;

struct Pixel {
    int r, g, b;
};

// A PNG's pixels, read back through SDL_image.
class Picture {
public:
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool Ok() const { return surface_ != nullptr; }
    int Width() const { return surface_->w; }
    int Height() const { return surface_->h; }
    Pixel At(int x, int y) const {
        const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

::testing::AssertionResult Near(Pixel got, Pixel want, int tolerance = 8) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "), expected ("
                                         << want.r << "," << want.g << "," << want.b << ")";
}

std::shared_ptr<engine::Texture2D> Solid(int w, int h, Color32 c) {
    return std::make_shared<engine::Texture2D>(w, h, std::vector<Color32>(static_cast<std::size_t>(w * h), c));
}

class ButtonView : public engine::Component {
public:
    int clicks = 0;
    void OnGUI() override {
        if (engine::Gui::Button({20, 1160, 300, 100}, "debug")) ++clicks;
    }
};

// 600 x 600 window: the 720 x 1280 design area becomes 337.5 x 600 at x 131.25, bars beside it.
constexpr float kScale = 600.f / 1280.f;
constexpr float kLeft = (600.f - 720.f * kScale) / 2;
int WindowX(float designX) { return static_cast<int>(kLeft + designX * kScale); }
int WindowY(float designY) { return static_cast<int>(designY * kScale); }

class PlayerWindowTest : public testsupport::EngineTest {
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
    void Open() {
        engine::PlayerOptions o;
        o.width = 600;
        o.height = 600;
        o.sound = false;
        std::string error;
        ASSERT_TRUE(window_.Open(Eng(), o, error)) << error;
    }
    void BuildScene() {
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        auto* c = cam->AddComponent<engine::Camera>();
        c->orthographicSize = 6.4f;  // 100 design pixels per unit
        c->backgroundColor = {1, 0, 0, 1};
        // A green 200 x 200 square centred at design (460, 440), a blue one over its right half.
        AddSprite(Solid(200, 200, {0, 255, 0, 255}), {1, 2, 0}, 0);
        AddSprite(Solid(200, 200, {0, 0, 255, 255}), {2, 2, 0}, 1);
    }
    void AddSprite(std::shared_ptr<engine::Texture2D> tex, Vector3 at, int order) {
        SceneObject* o = SceneObject::Create("sprite");
        o->GetTransform()->SetLocalPosition(at);
        auto* r = o->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Covering(std::move(tex));
        r->sortingOrder = order;
    }

    testsupport::XvfbDisplay display_;
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

TEST_F(PlayerWindowTest, TheFrameIsLetterboxedIntoTheWindowWithSpritesInPlace) {
    BuildScene();
    engine::SceneObject::Create("gui")->AddComponent<ButtonView>();
    Open();
    Eng().RunFrames(2);
    const std::string shot = (dir_.Path() / "frame.png").string();
    window_.RequestScreenshot(shot);
    Eng().Frame();

    Picture pic(shot);
    ASSERT_TRUE(pic.Ok()) << IMG_GetError();
    ASSERT_EQ(pic.Width(), 600);
    ASSERT_EQ(pic.Height(), 600);
    const Pixel black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    EXPECT_TRUE(Near(pic.At(20, 300), black)) << "left bar";
    EXPECT_TRUE(Near(pic.At(590, 300), black)) << "right bar";
    EXPECT_TRUE(Near(pic.At(WindowX(50), WindowY(50)), red)) << "camera background";
    EXPECT_TRUE(Near(pic.At(WindowX(400), WindowY(440)), green)) << "the green sprite's left half";
    EXPECT_TRUE(Near(pic.At(WindowX(520), WindowY(440)), blue)) << "the blue sprite over its right half";
    EXPECT_TRUE(Near(pic.At(WindowX(600), WindowY(440)), blue)) << "the blue sprite's own right half";
    EXPECT_TRUE(Near(pic.At(WindowX(460), WindowY(600)), red)) << "below both sprites";
    // The debug GUI's button is drawn over the world.
    const Pixel button = pic.At(WindowX(170), WindowY(1210));
    EXPECT_FALSE(Near(button, red, 20)) << "no button drawn";
}

TEST_F(PlayerWindowTest, WindowEventsBecomeInputFocusPauseAndQuit) {
    struct Hooks : engine::Component {
        std::vector<std::string> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    };
    auto* hooks = SceneObject::Create("hooks")->AddComponent<Hooks>();
    Open();
    Eng().Frame();
    hooks->seen.clear();  // whatever the window manager said at mapping time

    const Uint32 id = window_.SdlWindowId();
    SDL_Event e{};
    // The left mouse button at window (WindowX(460), WindowY(440)): design (460, 440) from the top.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = WindowX(460);
    e.button.y = WindowY(440);
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    k.key.state = SDL_PRESSED;
    SDL_PushEvent(&k);
    SDL_Event wev{};
    wev.type = SDL_WINDOWEVENT;
    wev.window.windowID = id;
    wev.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&wev);
    wev.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&wev);
    wev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&wev);

    Eng().Frame();  // read at the end of this frame
    Eng().Frame();  // the input of this one
    EXPECT_TRUE(engine::Input::GetPointerDown());
    const engine::Vector2 p = engine::Input::PointerPosition();
    EXPECT_NEAR(p.x, 460, 3);
    EXPECT_NEAR(p.y, 1280 - 440, 3);  // screen points count from the bottom
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
    EXPECT_EQ(hooks->seen, (std::vector<std::string>{"pause", "resume", "blur"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Eng().Frame();
    EXPECT_TRUE(Eng().QuitRequested());
}

}  // namespace
