// The small widgets on the simulated clock: press animation frames, click sound and delayed
// re-enable, cooldown, toggle backgrounds, the emoji filter, grid sizing, height ordering,
// texture scrolls, the fixed horizontal view and the sprite table.
#include <cmath>
#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "ui/auto_grid_layout.h"
#include "ui/button_tween_and_sound.h"
#include "ui/image_load.h"
#include "ui/raw_image_uv.h"
#include "ui/small_widgets.h"
#include "ui/soldier_ctrl.h"
#include "ui/ui_input_field.h"
#include "ui_fixture.h"

namespace {

using engine::Input;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Adds what the widgets need beyond the canvas: an event system to deliver pointer events, and a
// sound player that records names instead of playing them.
class WidgetsTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject::Create("events")->AddComponent<engine::EventSystem>();
        // The player is set on the class, not on one button, and holds this, so TearDown must
        // clear it before the fixture goes away.
        UIUtil::ButtonTweenAndSound::SetSoundPlayer([this](const std::string& name) { sounds.push_back(name); });
    }
    void TearDown() override {
        UIUtil::ButtonTweenAndSound::SetSoundPlayer({});
        UiTest::TearDown();
    }
    std::vector<std::string> sounds;
};

TEST_F(WidgetsTest, PressAnimationTakesSevenFramesAndAReleaseRetargetsIt) {
    SceneObject* o = Make("play", {100, 100, 100, 50});
    o->AddComponent<engine::Image>();
    auto* button = o->AddComponent<engine::Button>();
    auto* tween = o->AddComponent<UIUtil::ButtonTweenAndSound>();
    auto scale = [&] { return o->GetTransform()->LocalScale().x; };

    Input::PressPointer({150, 120});
    Eng().Frame();  // the down event starts the routine: its first frame is at 0
    std::vector<float> frames{scale()};
    // The animation lasts 0.1 s, six frames of 1/60 s. With the first sample at 0, frames[3] is 1
    // + 0.1 × 3 / 6 = 1.05, frames[6] is the target and frames[7] shows that it stays there.
    for (int i = 0; i < 7; ++i) {
        Eng().Frame();
        frames.push_back(scale());
    }
    // 0, 1/6 .. 5/6 of the way over six frames, the target on the 7th, then held.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frames[static_cast<std::size_t>(i)], 1 + 0.1f * static_cast<float>(i) / 6, 1e-4f) << i;
    EXPECT_FLOAT_EQ(frames[6], 1.1f);
    EXPECT_FLOAT_EQ(frames[7], 1.1f);
    EXPECT_FALSE(tween->internalTweenInProgress);

    // Released halfway through a new press: the running routine turns back, its time goes on.
    Input::ReleasePointer();
    Eng().Frame();
    Eng().RunFrames(10);
    EXPECT_FLOAT_EQ(scale(), 1);
    Input::PressPointer({150, 120});
    Eng().Frame();
    Eng().RunFrames(3);  // elapsed 3/60 of 0.1: halfway
    EXPECT_NEAR(scale(), 1.05f, 1e-4f);
    Input::ReleasePointer();
    Eng().Frame();  // retargeted from 1.05 at 3/60 -> 4/60: 1.05 + (1 - 1.05) × 4/6
    // The way back starts at the current scale but does not restart the clock, so its first frame
    // is already 4/6 of the way: 1.05 - 0.0333 = 1.0167. Two more frames bring the time to 6/60
    // and the scale to 1.
    EXPECT_NEAR(scale(), 1.05f - 0.05f * 4 / 6, 1e-4f);
    Eng().RunFrames(2);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"btn_sound", "btn_sound"}));

    // A non-interactable button does not scale but a delivered click still sounds.
    button->SetInteractable(false);
    engine::PointerEventData data;
    tween->OnPointerDown(data);
    EXPECT_FLOAT_EQ(scale(), 1);
    tween->OnPointerClick(data);
    EXPECT_EQ(sounds.size(), 3u);
    tween->SoundName.clear();
    tween->OnPointerClick(data);
    EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(WidgetsTest, DelayEnabledAndCooldownKeepAButtonFromBeingPressedAgainForAWhile) {
    SceneObject* o = Make("buy", {0, 0, 100, 50});
    o->AddComponent<engine::Image>();
    auto* button = o->AddComponent<engine::Button>();
    auto* tween = o->AddComponent<UIUtil::ButtonTweenAndSound>();
    tween->DelayEnabled = true;
    engine::PointerEventData data;
    // The click switches the button off at once; the delay runs out between frame 70 and frame 75,
    // that is between 1.17 s and 1.25 s.
    tween->OnPointerClick(data);
    EXPECT_FALSE(button->Enabled());
    Eng().RunFrames(70);  // 1.17 s
    EXPECT_FALSE(button->Enabled());
    Eng().RunFrames(5);
    EXPECT_TRUE(button->Enabled());

    SceneObject* child = Make("icon", {0, 0, 10, 10}, o);
    auto* icon = child->AddComponent<engine::Image>();
    icon->raycastTarget = false;  // switched on again after the cooldown, like the others
    // The icon is hidden during the component's first frame and shown before the press; it must be
    // among the images switched on at the end all the same.
    child->SetActive(false);
    auto* cooldown = o->AddComponent<ButtonCooldown>();
    cooldown->myButton = button;
    cooldown->cooldownDuration = 0.5f;
    Eng().Frame();
    child->SetActive(true);
    EXPECT_TRUE(button->Press());
    EXPECT_FALSE(button->Interactable());
    EXPECT_FALSE(o->GetComponent<engine::Image>()->raycastTarget);
    EXPECT_FALSE(button->Press());
    // The cooldown of 0.5 s is 30 frames; one more gets past the limit.
    Eng().RunFrames(31);
    EXPECT_TRUE(button->Interactable());
    EXPECT_TRUE(icon->raycastTarget);
}

TEST_F(WidgetsTest, ToggleBackgroundsSlideBetweenTheirPlaces) {
    SceneObject* o = Make("switch", {0, 0, 100, 40});
    auto* toggle = o->AddComponent<engine::Toggle>();
    SceneObject* on = Make("bgTrue", {60, 0, 40, 40}, o);
    SceneObject* off = Make("bgFalse", {0, 0, 40, 40}, o);
    o->AddComponent<ToggleExtend>();
    toggle->SetIsOn(true);
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_FALSE(off->ActiveSelf());
    auto x = [](SceneObject* s) { return s->GetComponent<engine::RectTransform>()->anchoredPosition.x; };
    EXPECT_EQ(x(on), 0);  // starts from the other's place
    float most = 0;
    // The largest x is kept along the way because the overshoot past 60 is gone again by the last
    // frame.
    for (int i = 0; i < 40; ++i) {
        Eng().Frame();
        most = std::max(most, x(on));
    }
    EXPECT_GT(most, 60);  // overshoots, then settles
    EXPECT_NEAR(x(on), 60, 1e-3f);
    toggle->SetIsOn(false);
    EXPECT_TRUE(off->ActiveSelf());
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_EQ(x(off), 60);
}

TEST_F(WidgetsTest, TheInputFieldRefusesEmojiUnitByUnit) {
    auto* field = SceneObject::Create("name")->AddComponent<UIInputField>();
    struct Case {
        const char* typed;
        const char* kept;
        bool emoji;
    };
    // U+1F600 becomes the UTF-16 units D83D and DE00: 0x1F600 - 0x10000 = 0xF600, whose upper ten
    // bits are 0x3D and lower ten 0x200. Both halves have to be refused, or half a character would
    // be left in the text. U+2701 and U+27B1 check the other range from just outside its two ends.
    const Case cases[] = {
        {"Rabbit 兔子", "Rabbit 兔子", false},
        {"a\U0001F600b", "ab", true},  // a surrogate pair, both halves refused
        {"\u2705", "", true},          // inside U+2702..U+27B0
        {"\u27B1", "\u27B1", false},   // just past it
        {"\u2701", "\u2701", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field->Type(c.typed), c.kept) << c.typed;
        EXPECT_EQ(field->CheckIsEmoji(c.typed), c.emoji) << c.typed;
    }
    // The argument does not narrow anything: the patterns the field started with go too, so both
    // emoji pass afterwards.
    field->ClearPatterns("ignored");
    EXPECT_EQ(field->Type("\U0001F600"), "\U0001F600");
    EXPECT_FALSE(field->CheckIsEmoji("\u2705"));
    field->AddPatterns("[");  // not a pattern: reported, the rest still work
    field->AddPatterns("x");
    EXPECT_EQ(field->Type("axb"), "ab");
    EXPECT_EQ(log_.Count(engine::LogType::Error, "is not a regular expression"), 1);
}

// A field at 50..250 x 100..140 with its text and placeholder, and a button-less panel
// elsewhere to press on.
class InputFieldTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        SceneObject* o = Make("field", {50, 100, 200, 40});
        o->AddComponent<engine::Image>();
        SceneObject* hint = Make("placeholder", {0, 0, 200, 40}, o);
        hintText = hint->AddComponent<engine::Text>();
        hintText->SetText("Name");
        SceneObject* shown = Make("text", {0, 0, 200, 40}, o);
        shownText = shown->AddComponent<engine::Text>();
        field = o->AddComponent<UIInputField>();
        field->placeholder = hintText;
        field->textComponent = shownText;
        Make("elsewhere", {300, 200, 80, 80})->AddComponent<engine::Image>();
        field->OnValueChanged().Add([this](const std::string& t) { changes.push_back(t); });
        field->OnSubmit().Add([this](const std::string& t) { submits.push_back(t); });
        field->OnEndEdit().Add([this](const std::string& t) { ends.push_back(t); });
    }
    void Click(Vector2 at) {
        Input::PressPointer(at);
        Input::ReleasePointer();
        Eng().Frame();
    }
    // Only queues the key; the caller runs the frame. Several keys can thus fall into one frame
    // and must take effect in the order they were pressed.
    void Key(engine::KeyCode k) {
        Input::PressKey(k);
        Input::ReleaseKey(k);
    }
    UIInputField* field = nullptr;
    engine::Text* hintText = nullptr;
    engine::Text* shownText = nullptr;
    std::vector<std::string> changes, submits, ends;
};

TEST_F(InputFieldTest, APressGivesItTheKeyboardTypingEditsItAndReturnSubmits) {
    Eng().Frame();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(hintText->Enabled());
    Click({100, 120});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(Input::KeyboardCaptured());

    // Typed text through the filter; an input method's composition is shown after it.
    Input::TypeText("ab\U0001F600c");
    // The composition is only displayed: GetText() stays "abc" while the text component shows
    // "abcni", and it does not appear among the reported changes.
    Input::SetComposition("ni");
    Key(engine::KeyCode::A);  // the key under the typed "a": the game does not see it
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(shownText->GetText(), "abcni");
    EXPECT_FALSE(hintText->Enabled());
    // While the field holds the keyboard, the queries a game would use answer false, for the key
    // itself, for any key and for a named button.
    EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::A));
    EXPECT_FALSE(Input::AnyKeyDown());
    EXPECT_FALSE(Input::GetButtonDown("Jump") || Input::GetKey(engine::KeyCode::A));
    ASSERT_NE(field->Caret(), nullptr);
    EXPECT_TRUE(field->Caret()->Owner()->ActiveSelf());
    EXPECT_EQ(Input::TextInputArea(), (engine::Rect{50, 100, 200, 40})) << "the input method's window goes beside it";

    // The composition committed, then a backspace takes the last character (a whole one).
    Input::TypeText("你");
    Eng().Frame();
    EXPECT_EQ(shownText->GetText(), "abc你");
    Key(engine::KeyCode::Backspace);
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "abc");
    // There is one report for each frame that changed the text: the first holds "abc" whole, not
    // one entry per character, and the refused emoji leaves no trace.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abc你", "abc"}));

    // The arrows move the caret; typing, Backspace and Delete work there.
    Key(engine::KeyCode::LeftArrow);
    Key(engine::KeyCode::LeftArrow);
    Eng().Frame();
    EXPECT_EQ(field->CaretPosition(), 1);
    Input::TypeText("X");
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "aXbc");
    // These three keys fall into one frame, with the caret at 2 in "aXbc". Delete takes the 'b'
    // after it, the arrow moves it to 3 behind 'c', and Backspace takes the 'c', which leaves "aX"
    // with the caret at 2.
    Key(engine::KeyCode::Delete);
    Key(engine::KeyCode::RightArrow);
    Key(engine::KeyCode::Backspace);
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "aX");
    EXPECT_EQ(field->CaretPosition(), 2);
    field->SetCaretPosition(-3);
    EXPECT_EQ(field->CaretPosition(), 0);
    EXPECT_FALSE(field->Backspace());
    field->SetText("abc");
    EXPECT_EQ(field->CaretPosition(), 3);
    // Emptied so that the later check shows Return adds no change of its own.
    changes.clear();

    // Return submits and lets go; the game does not see that Return either, only later keys.
    Key(engine::KeyCode::Return);
    Eng().Frame();
    EXPECT_EQ(submits, std::vector<std::string>{"abc"});
    EXPECT_EQ(ends, std::vector<std::string>{"abc"});
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(field->IsFocused());
    // Focus is already gone in this frame, but the Return that ended the edit stays hidden, or the
    // game would act on the same key press.
    EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::Return));
    EXPECT_FALSE(field->Caret()->Owner()->ActiveSelf());
    Key(engine::KeyCode::A);
    Eng().Frame();
    EXPECT_FALSE(Input::KeyboardCaptured());
    EXPECT_TRUE(Input::GetKeyDown(engine::KeyCode::A));
    Input::TypeText("z");
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "abc") << "typing reaches only a field that has the keyboard";
}

TEST_F(InputFieldTest, EscapePutsTheTextBackAPressElsewhereEndsTheEditAndTheLimitHolds) {
    field->characterLimit = 4;
    field->SetText("hi");
    Eng().Frame();
    Click({100, 120});
    Input::TypeText("there");
    Eng().Frame();
    // "hi" leaves room for two more, so only "th" of "there" fits; the input is cut off at the
    // limit, not refused as a whole.
    EXPECT_EQ(field->GetText(), "hith") << "four characters at most";
    Key(engine::KeyCode::Escape);
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "hi");
    EXPECT_FALSE(field->IsFocused());
    // Escape ends the edit without a submit, and OnEndEdit gets the restored text, not the one
    // typed.
    EXPECT_TRUE(submits.empty());
    EXPECT_EQ(ends, std::vector<std::string>{"hi"});

    // Selected again, edited, then a press on something else ends the edit keeping the text.
    Click({100, 120});
    ASSERT_TRUE(field->IsFocused());
    Key(engine::KeyCode::Backspace);
    Eng().Frame();
    Click({340, 240});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"hi", "h"}));
    // Disabling a field that has the keyboard gives it back.
    Click({100, 120});
    ASSERT_TRUE(Input::HasKeyboard(field));
    // The keyboard is given up within the call, without a frame in between. A disabled field that
    // kept it would go on hiding keys from the game.
    field->SetEnabled(false);
    EXPECT_FALSE(Input::HasKeyboard(field));
    Eng().Frame();
    EXPECT_FALSE(Input::KeyboardCaptured());

    // Given the keyboard by a script, it is selected too: typing goes in, a press elsewhere ends it.
    field->SetEnabled(true);
    field->ActivateInputField();
    EXPECT_EQ(engine::EventSystem::Current()->CurrentSelectedGameObject(), field->Owner());
    Input::TypeText("o");
    Eng().Frame();
    EXPECT_EQ(field->GetText(), "ho");
    Click({340, 240});
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(WidgetsTest, AutoGridSizesCellsToFillItsRectangle) {
    struct Case {
        const char* name;
        bool isColumn;
        int columns, rows, children;
        // A cell is the rectangle less padding and gaps, divided by the count. Seven children in 3
        // columns make 3 rows: width (310 - 20 - 2 × 5) / 3 = 93.33, height (200 - 10 - 2 × 10) /
        // 3 = 56.67. With 5 children in 2 rows the columns follow, 5 / 2 rounded up to 3.
        Vector2 cell;
    };
    // 310 x 200 rectangle, spacing (5, 10), padding 10 left and right, 5 top and bottom.
    const Case cases[] = {
        {"3 columns of 7", true, 3, 1, 7, {(310 - 10 - 20) / 3.0f, (200 - 20 - 10) / 3.0f}},
        {"column count 0 is 1", true, 0, 1, 2, {290, (200 - 10 - 10) / 2.0f}},
        {"2 rows of 5", false, 1, 2, 5, {(310 - 10 - 20) / 3.0f, (200 - 10 - 10) / 2.0f}},
    };
    for (const Case& c : cases) {
        SceneObject* o = Make(c.name, {0, 0, 310, 200});
        for (int i = 0; i < c.children; ++i) Make("child", {0, 0, 1, 1}, o);
        auto* grid = o->AddComponent<AutoGridLayout>();
        grid->spacing = {5, 10};
        grid->padding = {10, 10, 5, 5};
        grid->m_IsColumn = c.isColumn;
        grid->m_Column = c.columns;
        grid->m_Row = c.rows;
        grid->LayoutNow();
        EXPECT_NEAR(grid->cellSize.x, c.cell.x, 1e-3f) << c.name;
        EXPECT_NEAR(grid->cellSize.y, c.cell.y, 1e-3f) << c.name;
        // The last child sits in its column and row.
        const int cols = c.isColumn ? std::max(c.columns, 1) : (c.children + c.rows - 1) / c.rows;
        // The first case puts child 6 in column 6 % 3 = 0 and row 6 / 3 = 2: x = 10, y = -(5 + 2 ×
        // 66.67) = -138.33. Rows go down from the top edge, hence the minus.
        const int k = c.children - 1;
        const auto* rt = o->Child(static_cast<std::size_t>(k))->GetComponent<engine::RectTransform>();
        EXPECT_NEAR(rt->anchoredPosition.x, 10 + static_cast<float>(k % cols) * (c.cell.x + 5), 1e-3f) << c.name;
        EXPECT_NEAR(rt->anchoredPosition.y, -(5 + static_cast<float>(k / cols) * (c.cell.y + 10)), 1e-3f) << c.name;
    }
}

TEST_F(WidgetsTest, GridAndFitterLayOutChildrenAndSizeTheContent) {
    SceneObject* o = Make("grid", {0, 0, 250, 10});
    for (int i = 0; i < 5; ++i) Make("child", {0, 0, 1, 1}, o);
    auto* grid = o->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = {50, 40};
    grid->spacing = {10, 5};
    auto* fitter = o->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    Eng().Frame();
    EXPECT_EQ(grid->Columns(), 4);  // (250 + 10) / 60
    // Five children in four columns need two rows, 85 high; the fitter replaces the 10 the object
    // was made with. Child 4 opens the second row at y = -(40 + 5).
    EXPECT_EQ(o->GetComponent<engine::RectTransform>()->Size().y, 2 * 40 + 5);
    EXPECT_EQ(o->Child(4)->GetComponent<engine::RectTransform>()->anchoredPosition, (Vector2{0, -45}));
    // A fixed count of five does not depend on the width of 250, so one row results and the fitter
    // widens the object to 290.
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 5;
    fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    Eng().Frame();
    EXPECT_EQ(o->GetComponent<engine::RectTransform>()->Size(), (Vector2{5 * 50 + 4 * 10, 40}));
}

TEST_F(WidgetsTest, LowerChildrenAreDrawnLaterEveryTwentyFrames) {
    SceneObject* o = Make("army", {0, 0, 300, 300});
    SceneObject* a = Make("a", {0, 10, 10, 10}, o, {0, 0});
    SceneObject* b = Make("b", {0, 30, 10, 10}, o, {0, 0});
    SceneObject* c = Make("c", {0, 20, 10, 10}, o, {0, 0});
    o->AddComponent<SoldierCtrl>();
    auto order = [&] { return std::vector<SceneObject*>{o->Child(0), o->Child(1), o->Child(2)}; };
    // The first sort comes on the 10th frame and the next one 20 frames later, on the 30th: 9 + 1
    // + 19 + 1.
    Eng().RunFrames(9);
    EXPECT_EQ(order(), (std::vector<SceneObject*>{a, b, c}));
    Eng().Frame();  // the 10th frame
    // Sorted by y from high to low, 30, 20, 10: a later sibling is drawn over an earlier one, so
    // the lowest child ends up in front.
    EXPECT_EQ(order(), (std::vector<SceneObject*>{b, c, a}));
    a->GetComponent<engine::RectTransform>()->anchoredPosition.y = 99;
    Eng().RunFrames(19);
    EXPECT_EQ(o->Child(0), b);
    Eng().Frame();
    EXPECT_EQ(order(), (std::vector<SceneObject*>{a, b, c}));
}

TEST_F(WidgetsTest, TextureScrollsMoveTheUvRectangle) {
    SceneObject* o = Make("sky", {0, 0, 100, 100});
    auto* raw = o->AddComponent<engine::RawImage>();
    auto* move = o->AddComponent<UIUtil::RawImageMoveUV>();
    EXPECT_FLOAT_EQ(move->HighCount, 9);
    Eng().RunFrames(60 * 4);
    const float t = engine::Time::GameTime();
    EXPECT_NEAR(raw->UvRect().x, -t, 1e-3f);
    EXPECT_NEAR(raw->UvRect().y, t, 1e-3f);
    EXPECT_EQ(raw->UvRect().width, 16);
    EXPECT_FLOAT_EQ(raw->UvRect().height, 9);
    Eng().RunFrames(60 * 20);  // 24 s: 8 s back from the far end
    // y climbs to 16 and turns back: at 24 s it is 16 - (24 - 16) = 8, the same as 32 - 24.
    EXPECT_NEAR(raw->UvRect().y, 32 - engine::Time::GameTime(), 1e-2f);
    // Both components write the same uv rectangle, so the first is switched off before the second
    // is tried.
    move->SetEnabled(false);

    auto* go = o->AddComponent<UIUtil::RawImageUVGo>();
    raw->SetUvRect({0, 0.25f, 2, 3});
    Eng().RunFrames(150);  // 2.5 s × 0.5
    // The scroll has covered 0.5 × 2.5 = 1.25, and only the remainder after whole textures is
    // written to x; y keeps its 0.25.
    EXPECT_NEAR(raw->UvRect().x, 0.25f, 1e-3f);
    EXPECT_EQ(raw->UvRect().y, 0.25f);
    go->IsStop = true;
    Eng().RunFrames(30);
    EXPECT_NEAR(raw->UvRect().x, 0.25f, 1e-3f);
    go->IsStop = false;
    go->Speed = -1;
    Eng().RunFrames(60);  // xU 1.25 -> 0.25
    EXPECT_NEAR(raw->UvRect().x, 0.25f, 1e-3f);
    Eng().RunFrames(30);  // xU -0.25: the remainder keeps its sign
    EXPECT_NEAR(raw->UvRect().x, -0.25f, 1e-3f);
}

TEST_F(WidgetsTest, WindowsDropInAndFittersRunAgainAfterTheFirstFrame) {
    SceneObject* o = Make("window", {0, 0, 300, 200});
    o->SetActive(false);
    o->AddComponent<WindowAnimScript>();
    // The component was added while the window was inactive, so this activation starts the
    // animation. The start pose, 100 up and 0.3 of the height, is in place before a frame has run.
    o->SetActive(true);
    auto* rt = o->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rt->anchoredPosition, (Vector2{0, 100}));
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().y, 0.3f);
    // After 9 frames, 0.15 s, the window is on its way; after 21, 0.35 s, it has arrived exactly.
    Eng().RunFrames(9);
    EXPECT_GT(rt->anchoredPosition.y, 0);
    EXPECT_LT(rt->anchoredPosition.y, 100);
    Eng().RunFrames(12);
    EXPECT_EQ(rt->anchoredPosition, (Vector2{0, 0}));
    EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().y, 1);

    SceneObject* f = Make("list", {0, 0, 100, 10});
    auto* fitter = f->AddComponent<engine::ContentSizeFitter>();
    fitter->SetEnabled(false);
    auto* re = f->AddComponent<ReSetContentSizeFitter>();
    EXPECT_TRUE(fitter->Enabled());  // enabled at once
    EXPECT_TRUE(re->IsInvoking("ReSet"));
    // Five frames are 0.083 s, short of the 0.1 s delay; seven are 0.117 s, past it.
    Eng().RunFrames(5);
    EXPECT_TRUE(re->IsInvoking("ReSet"));
    Eng().RunFrames(2);  // 0.1 s: switched off and on again, so it lays out once more
    EXPECT_FALSE(re->IsInvoking("ReSet"));
    EXPECT_TRUE(fitter->Enabled());
}

TEST_F(WidgetsTest, HorizontalViewAngleStaysFixed) {
    EXPECT_NEAR(HorizontalFOVLock::VerticalFov(60, 1), 60, 1e-3f);
    // The vertical angle is 2 × atan(tan(horizontal / 2) / aspect). For 90 degrees and aspect 2,
    // tan 45 is 1, so it is 2 × atan(0.5), about 53.13; with aspect 1 both angles are equal.
    EXPECT_NEAR(HorizontalFOVLock::VerticalFov(90, 2), 2 * std::atan(0.5f) * 180 / 3.14159265f, 1e-3f);
    SceneObject* o = SceneObject::Create("camera");
    auto* cam = o->AddComponent<engine::Camera>();
    auto* lock = o->AddComponent<HorizontalFOVLock>();
    lock->fixedHorizontalFOV = 70;
    Eng().Frame();
    EXPECT_NEAR(cam->fieldOfView, HorizontalFOVLock::VerticalFov(70, cam->Aspect()), 1e-4f);
}

TEST_F(WidgetsTest, SpriteTableKeepsTheFirstOfTwoNamesakes) {
    auto texture = std::make_shared<engine::Texture2D>(4, 4, std::vector<engine::Color32>{});
    auto sprite = [&](const char* name) {
        auto s = engine::Sprite::Covering(texture);
        s->SetName(name);
        return s;
    };
    auto* table = SceneObject::Create("atlas")->AddComponent<UIUtil::ImageLoad>();
    // Before Init() the table has nothing to look in: it logs an error and returns null.
    EXPECT_EQ(table->NewSprite("x"), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "ImageLoad未实例！"), 1);
    EXPECT_EQ(UIUtil::ImageLoad::GetInstance(), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "ImageLoad Instance null"), 1);
    auto first = sprite("coin"), second = sprite("coin");
    // The two coins are separate objects, so the pointer comparison below tells which one was
    // kept. The null entry must be passed over without ending the list; "gem" after it is still
    // found.
    table->SpriteList = {first, nullptr, second, sprite("gem")};
    table->Init();
    UIUtil::ImageLoad::SetInstance(table);
    EXPECT_EQ(table->NewSprite("coin"), first);
    EXPECT_NE(table->NewSprite("gem"), nullptr);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "there are muti sprite named \"coin\"."), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "###Last spriteName is : coin"), 1);
    table->SpriteList.clear();
    table->Init();
    EXPECT_EQ(log_.Count(engine::LogType::Error, "ImageLoad未加载！"), 1);
    // The instance is static and would otherwise still point to this table once the test is over.
    UIUtil::ImageLoad::SetInstance(nullptr);
}

}  // namespace
