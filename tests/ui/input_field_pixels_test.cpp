// A text field edited in the player's window on an X server of the test's own: a click gives
// it the keyboard, SDL's text events type into it, the caret stands after the text, and the
// key presses under the typing never reach the game's key queries.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"
#include "ui/ui_input_field.h"

namespace {

using engine::SceneObject;
using testsupport::Pixel;

// What the game sees of the keyboard each frame.
struct KeyWatcher : engine::Component {
    // Counts frames and not keys: A and Backspace going down in the same frame add one. W is not
    // watched.
    int downs = 0;
    void Update() override {
        if (engine::Input::GetKeyDown(engine::KeyCode::A) || engine::Input::GetKeyDown(engine::KeyCode::Backspace))
            ++downs;
    }
};

// Takes the event by value to have something to point at; SDL copies it into its queue, so the
// local may go.
void Push(SDL_Event e) { SDL_PushEvent(&e); }

class InputFieldPixelsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        display_.Use();
        engine::Screen::Reset();
    }
    void TearDown() override {
        // Close the window before the engine is torn down and before the X server member is
        // destroyed.
        window_.Close();
        EngineTest::TearDown();
    }
    // Takes a screenshot and loads it. This runs one engine frame, so events still waiting in the
    // queue are handled by it too.
    testsupport::Picture Shot(const char* name) {
        const std::string path = (dir_.Path() / name).string();
        window_.RequestScreenshot(path);
        Eng().Frame();
        return testsupport::Picture(path);
    }
    // Queues a press and its release together; neither has an effect until a frame is run. The
    // window id ties them to the player's window.
    void Key(SDL_Keycode sym) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event k{};
            k.type = type;
            k.key.windowID = window_.SdlWindowId();
            k.key.keysym.sym = sym;
            k.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            Push(k);
        }
    }
    // SDL reports typed text apart from the keys, so a test sends both to imitate a real key
    // stroke. Text longer than the event's fixed buffer is cut short.
    void Type(const char* text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = window_.SdlWindowId();
        SDL_strlcpy(t.text.text, text, sizeof t.text.text);
        Push(t);
    }
    // Members are destroyed in reverse order, so the X server outlasts the window on it.
    testsupport::XvfbDisplay display_{800, 1400};
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

TEST_F(InputFieldPixelsTest, AClickedFieldShowsWhatIsTypedWithTheCaretAfterItAndTheGameSeesNoKeys) {
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>()->backgroundColor = {0, 0, 1, 1};
    SceneObject* canvas = SceneObject::Create("canvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* watcher = SceneObject::Create("game")->AddComponent<KeyWatcher>();

    // A white field at design x 100..600, y 500..580 from the top, its text black and 48 high.
    SceneObject* box = SceneObject::Create("field", canvas);
    auto* rt = box->AddComponent<engine::RectTransform>();
    // With anchors and pivot at the bottom-left, the position is the field's lower left corner
    // counted upwards: 1280 - 580 = 700, and a height of 80 reaches 780, which is row 500 from the
    // top.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {500, 80};
    rt->anchoredPosition = {100, 1280 - 580};
    box->AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
    SceneObject* label = SceneObject::Create("text", box);
    label->AddComponent<engine::RectTransform>()->Stretch();
    auto* text = label->AddComponent<engine::Text>();
    text->fontSize = 48;
    text->alignment = engine::TextAnchor::MiddleLeft;
    text->SetColor({0, 0, 0, 1});
    auto* field = box->AddComponent<UIInputField>();
    // Red occurs nowhere else in the scene of blue, white and black, so counting red pixels finds
    // the caret and nothing but the caret.
    field->caretColor = {1, 0, 0, 1};
    field->caretWidth = 4;
    // The pictures below rely on the caret being visible in whichever frame they are taken.
    field->caretBlinkRate = 0;

    ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 720, 1280));
    Eng().RunFrames(2);
    const auto red = [](Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    const auto dark = [](Pixel p) { return p.Brightness() < 80; };
    {
        // Taken before the click, so that the red and dark pixels found later can only come from
        // focus and typing.
        testsupport::Picture before = Shot("before.png");
        ASSERT_TRUE(before.Ok()) << IMG_GetError();
        EXPECT_EQ(before.Count(100, 500, 600, 580, red), 0) << "no caret before the field has the keyboard";
        EXPECT_EQ(before.Count(100, 500, 600, 580, dark), 0) << "an empty field";
    }

    SDL_Event e{};
    // Press and release are both queued before a frame runs. The point (300, 540) is halfway down
    // the field, in the same top-down coordinates as the pictures.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        e.type = type;
        e.button.windowID = window_.SdlWindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 300;
        e.button.y = 540;
        Push(e);
    }
    Eng().RunFrames(2);
    // Everything after this types into the field and would mean nothing without the focus, so the
    // test stops here if the click did not give it.
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input runs while the field has the keyboard";

    // Each letter comes as its key and its text; one backspace takes the last letter back.
    for (const char* letter : {"W", "W", "a", "x"}) {
        // Only the a sends its own key; the other letters, x included, send W. The text event and
        // not the key code decides what is inserted.
        Key(letter[0] == 'a' ? SDLK_a : SDLK_w);
        Type(letter);
    }
    Key(SDLK_BACKSPACE);
    Eng().RunFrames(3);
    // The four letters make WWax, and the backspace removes the x.
    EXPECT_EQ(field->GetText(), "WWa");
    // Both watched keys, A and Backspace, went down while the field had the keyboard, so a zero
    // here means they were held back from the game.
    EXPECT_EQ(watcher->downs, 0) << "the game saw keys typed into the field";

    testsupport::Picture pic = Shot("typed.png");
    ASSERT_TRUE(pic.Ok()) << IMG_GetError();
    EXPECT_TRUE(testsupport::Near(pic.At(580, 510), {255, 255, 255})) << "the field";
    EXPECT_TRUE(testsupport::Near(pic.At(50, 540), {0, 0, 255})) << "beside the field";
    EXPECT_GT(pic.Count(100, 500, 600, 580, dark), 100) << "the glyphs";
    // The caret: a red bar right of every glyph, within the text's line.
    const auto caretSpan = [&](const testsupport::Picture& p, int& left, int& right) {
        int count = 0;
        // The limits start at opposite ends so that the first red pixel replaces both. With no red
        // at all they stay at 720 and 0, and the count of zero tells.
        left = 720, right = 0;
        for (int y = 500; y < 580; ++y) {
            for (int x = 100; x < 600; ++x) {
                if (!red(p.At(x, y))) continue;
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return count;
    };
    // The rightmost dark column in the field, which is where the last letter ends.
    int glyphRight = 0;
    for (int y = 500; y < 580; ++y)
        for (int x = 100; x < 600; ++x)
            if (dark(pic.At(x, y))) glyphRight = std::max(glyphRight, x);
    int caretLeft = 0, caretRight = 0;
    // 120 red pixels mean at least 30 rows of a bar 4 wide, which rules out a stray edge or a few
    // blended pixels.
    EXPECT_GT(caretSpan(pic, caretLeft, caretRight), 4 * 30) << "a bar 4 wide about a line high";
    EXPECT_GT(caretLeft, glyphRight);
    // The caret has to follow the last letter closely; a fixed place at the field's right end
    // would pass the check above but not this one.
    EXPECT_LT(caretLeft, glyphRight + 12);
    // Four columns differ by 3 from first to last, so 5 allows for a soft edge on either side.
    EXPECT_LE(caretRight - caretLeft, 5);

    // The left arrow puts it between the W's and the a.
    Key(SDLK_LEFT);
    Eng().RunFrames(3);
    // Positions count the letters before the caret: 3 after WWa, and 2 once it has stepped over
    // the a.
    EXPECT_EQ(field->CaretPosition(), 2);
    testsupport::Picture moved = Shot("moved.png");
    ASSERT_TRUE(moved.Ok());
    int movedLeft = 0, movedRight = 0;
    EXPECT_GT(caretSpan(moved, movedLeft, movedRight), 4 * 30);
    EXPECT_LT(movedLeft, caretLeft - 10) << "the caret moved left by the a's width";
    // The field starts at x 100, so a caret that had jumped to the start of the text would fail
    // here.
    EXPECT_GT(movedLeft, 100 + 40) << "still right of the W's";

    // Return submits: the field lets go, the caret goes, later keys reach the game again.
    Key(SDLK_RETURN);
    Eng().RunFrames(3);
    // Return gives up the focus and also stops SDL's text input, which the click had started.
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());
    Key(SDLK_a);
    Eng().RunFrames(2);
    // The count was zero until now. Two frames ran but only one is counted, since a key is
    // reported as going down only in the frame where its press arrives.
    EXPECT_EQ(watcher->downs, 1);
    testsupport::Picture after = Shot("after.png");
    ASSERT_TRUE(after.Ok());
    EXPECT_EQ(after.Count(100, 500, 600, 580, red), 0) << "no caret once the field let go";
}

}  // namespace
