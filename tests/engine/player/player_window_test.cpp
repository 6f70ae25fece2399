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
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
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
    void Open() { ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 600, 600)); }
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
    EXPECT_FALSE(engine::Screen::HasWindow());
    Open();
    EXPECT_TRUE(engine::Screen::HasWindow()) << "scripts can tell a window shows the game";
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
    window_.Close();
    EXPECT_FALSE(engine::Screen::HasWindow());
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

// The game changes its design size while the window is open, and the user resizes the window:
// each time the picture is letterboxed into the window as it is, and a click lands on the
// design point under it.
TEST_F(PlayerWindowTest, ANewDesignSizeOrAResizedWindowIsLetterboxedAgainWithThePointerOnIt) {
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform()->SetLocalPosition({0, 0, -10});
    auto* c = cam->AddComponent<engine::Camera>();
    c->orthographicSize = 3.6f;  // 100 design pixels per unit in a 720 high design
    c->backgroundColor = {1, 0, 0, 1};
    AddSprite(Solid(200, 200, {0, 255, 0, 255}), {0, 0, 0}, 0);  // the middle of the picture
    Open();
    Eng().Frame();
    const Uint32 id = window_.SdlWindowId();
    SDL_Window* sdlWindow = SDL_GetWindowFromID(id);
    ASSERT_NE(sdlWindow, nullptr);

    struct Spot {
        int x, y;  // window pixel
        Pixel want;
        const char* what;
    };
    const Pixel black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};
    struct Step {
        const char* what;
        int designW, designH, windowW, windowH;
        std::vector<Spot> spots;
        // A click at this window pixel is this design screen point (y up).
        int clickX, clickY;
        engine::Vector2 clicked;
    } steps[] = {
        // 1280 x 720 into 600 x 600: 600 x 337.5 at y 131.25, bars above and below.
        {"landscape design in the square window",
         1280,
         720,
         600,
         600,
         {{300, 60, black, "the bar above"},
          {300, 540, black, "the bar below"},
          {300, 300, green, "the middle"},
          {47, 178, red, "design (100, 100)"}},
         300 + 47,
         300,
         {740, 360}},
        // The user makes it wide: 711 x 400 at x 94.4, bars on the sides.
        {"resized wide",
         1280,
         720,
         900,
         400,
         {{40, 200, black, "the bar on the left"},
          {860, 200, black, "the bar on the right"},
          {450, 200, green, "the middle"},
          {150, 56, red, "design (100, 100)"}},
         450 + 56,
         200,
         {740, 360}},
        // Back to the portrait design in the wide window: 225 x 400 at x 337.5.
        {"portrait design in the wide window",
         720,
         1280,
         900,
         400,
         {{200, 200, black, "the bar on the left"},
          {700, 200, black, "the bar on the right"},
          {450, 200, green, "the middle"},
          {369, 31, red, "design (100, 100)"}},
         450 - 31,
         200,
         {260, 640}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        engine::Screen::SetDesignResolution(step.designW, step.designH);
        if (engine::Screen::Info().windowWidth != step.windowW || engine::Screen::Info().windowHeight != step.windowH) {
            SDL_SetWindowSize(sdlWindow, step.windowW, step.windowH);
            // The X server's answer comes as a window event, read at the end of a frame.
            for (int i = 0; i < 400 && engine::Screen::Info().windowWidth != step.windowW; ++i) {
                SDL_Delay(5);
                Eng().Frame();
            }
            ASSERT_EQ(engine::Screen::Info().windowWidth, step.windowW);
            ASSERT_EQ(engine::Screen::Info().windowHeight, step.windowH);
        }
        Eng().Frame();
        const std::string shot = (dir_.Path() / "frame.png").string();
        window_.RequestScreenshot(shot);
        Eng().Frame();
        Picture pic(shot);
        ASSERT_TRUE(pic.Ok()) << IMG_GetError();
        ASSERT_EQ(pic.Width(), step.windowW);
        ASSERT_EQ(pic.Height(), step.windowH);
        for (const Spot& spot : step.spots) EXPECT_TRUE(Near(pic.At(spot.x, spot.y), spot.want)) << spot.what;

        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = step.clickX;
        e.button.y = step.clickY;
        SDL_PushEvent(&e);
        Eng().Frame();
        Eng().Frame();
        EXPECT_TRUE(engine::Input::GetPointer());
        EXPECT_NEAR(engine::Input::PointerPosition().x, step.clicked.x, 3);
        EXPECT_NEAR(engine::Input::PointerPosition().y, step.clicked.y, 3);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Eng().Frame();
    }
}

// A UI rectangle hung from its parent's bottom-left corner: design x, y from the top, size.
SceneObject* UiBox(const char* name, SceneObject* parent, float x, float yTop, float w, float h, float parentTop) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {w, h};
    rt->anchoredPosition = {x, parentTop - (yTop + h)};
    return o;
}

void Click(std::uint32_t window, Uint8 button, int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

TEST_F(PlayerWindowTest, CanvasesDrawOverTheWorldClippedByTheirMasksAndAClickPressesAButton) {
    BuildScene();
    SceneObject* canvas = SceneObject::Create("canvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // A yellow panel (x 40..240, y 900..1100) that masks its magenta child, which reaches past
    // its right and top edges (x 140..340, y 800..1000).
    SceneObject* panel = UiBox("panel", canvas, 40, 900, 200, 200, 1280);
    panel->AddComponent<engine::Image>()->SetColor({1, 1, 0, 1});
    panel->AddComponent<engine::RectMask2D>();
    auto* button = panel->AddComponent<engine::Button>();
    int clicks = 0;
    button->OnClick().Add([&clicks] { ++clicks; });
    SceneObject* child = UiBox("child", panel, 100, -100, 200, 200, 200);
    child->AddComponent<engine::Image>()->SetColor({1, 0, 1, 1});
    // A white label over the green sprite (x 400..520, y 380..500).
    auto* label = UiBox("label", canvas, 400, 380, 120, 120, 1280)->AddComponent<engine::Text>();
    label->SetText("UI");
    label->fontSize = 80;
    label->alignment = engine::TextAnchor::MiddleCenter;
    Open();
    Eng().RunFrames(2);
    const std::string shot = (dir_.Path() / "ui.png").string();
    window_.RequestScreenshot(shot);
    Eng().Frame();

    testsupport::Picture pic(shot);
    ASSERT_TRUE(pic.Ok()) << IMG_GetError();
    const testsupport::Pixel red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0}, magenta{255, 0, 255};
    EXPECT_TRUE(testsupport::Near(pic.At(WindowX(90), WindowY(1050)), yellow)) << "the panel";
    EXPECT_TRUE(testsupport::Near(pic.At(WindowX(190), WindowY(950)), magenta)) << "the child inside the mask";
    EXPECT_TRUE(testsupport::Near(pic.At(WindowX(290), WindowY(950)), red)) << "the child past the mask's right edge";
    EXPECT_TRUE(testsupport::Near(pic.At(WindowX(190), WindowY(850)), red)) << "the child past the mask's top edge";
    const auto white = [](testsupport::Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(pic.Count(WindowX(400), WindowY(380), WindowX(520), WindowY(500), white), 40) << "the label's glyphs";
    EXPECT_EQ(pic.Count(WindowX(330), WindowY(380), WindowX(398), WindowY(500), white), 0) << "beside the label";
    EXPECT_TRUE(testsupport::Near(pic.At(WindowX(380), WindowY(440)), green)) << "the sprite beside the label";

    // Glyphs new to the atlas after it went to the screen are drawn too.
    label->SetText("W");
    Eng().Frame();
    const std::string again = (dir_.Path() / "ui2.png").string();
    window_.RequestScreenshot(again);
    Eng().Frame();
    testsupport::Picture pic2(again);
    ASSERT_TRUE(pic2.Ok());
    EXPECT_GT(pic2.Count(WindowX(400), WindowY(380), WindowX(520), WindowY(500), white), 40) << "a glyph added later";

    // A click on the panel through the window: SDL, input, the event system, the button.
    Click(window_.SdlWindowId(), SDL_BUTTON_LEFT, WindowX(90), WindowY(1050));
    Eng().RunFrames(3);
    EXPECT_EQ(clicks, 1);
    // On the masked-off part of the child nothing is hit.
    Click(window_.SdlWindowId(), SDL_BUTTON_LEFT, WindowX(290), WindowY(950));
    Eng().RunFrames(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PlayerWindowTest, OtherMouseButtonsTheWheelAndFingersReachInput) {
    Open();
    Eng().Frame();
    const Uint32 id = window_.SdlWindowId();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    e.button.x = WindowX(100);
    e.button.y = WindowY(100);
    SDL_PushEvent(&e);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    // A finger as a touch screen reports it: a fraction of the window.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.windowID = id;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = static_cast<float>(WindowX(460)) / 600.f;
    finger.tfinger.y = static_cast<float>(WindowY(440)) / 600.f;
    finger.tfinger.pressure = 1;
    SDL_PushEvent(&finger);
    Eng().Frame();
    Eng().Frame();
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(1));
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
    EXPECT_EQ(engine::Input::MouseScrollDelta().y, 2);
    ASSERT_EQ(engine::Input::TouchCount(), 1);
    const engine::Touch t = engine::Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 7);
    EXPECT_NEAR(t.position.x, 460, 3);
    EXPECT_NEAR(t.position.y, 1280 - 440, 3);
    EXPECT_TRUE(engine::Input::GetPointerDown()) << "the first finger is the primary pointer";

    finger.type = SDL_FINGERUP;
    SDL_PushEvent(&finger);
    Eng().Frame();
    Eng().Frame();
    ASSERT_EQ(engine::Input::TouchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
}

}  // namespace
