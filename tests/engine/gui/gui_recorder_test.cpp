/*
 * Drives small components that draw an immediate-mode GUI in OnGUI and reads back what the
 * recorder noted in the last frame. Presses and typed text are queued on the recorder by label or
 * name, and they reach their control when the next pass draws it. So a test queues first, runs a
 * frame, and then looks at both the component and the recorded items. The recorder and the style
 * are shared by all tests in the program and are set back before each one.
 */
#include "engine/gui/gui_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "support/engine_fixture.h"

namespace {

using engine::Gui;
using engine::GuiItemKind;
using engine::GuiLayout;
using engine::Rect;

// A debug view like the game's: a toggle button and, while open, a window with a list.
class DebugView : public engine::Component {
public:
    bool open = false;
    int presses = 0;
    void OnGUI() override {
        // The label is chosen before the press is known, so in the pass that opens the view the
        // button is still recorded as "log"; it becomes "close" one pass later.
        if (Gui::Button({660, 0, 60, 60}, open ? "close" : "log")) {
            open = !open;
            ++presses;
        }
        if (!open) return;
        // The contents are drawn by a function called between the window's opening and its
        // closing. That is how the labels and buttons inside get window 0, while the label drawn
        // after it gets -1.
        Gui::Window(
            0, {36, 160, 648, 1049},
            [this](int) {
                GuiLayout::Label("Error");
                if (GuiLayout::Button("Clean")) ++presses;
            },
            "错误窗口");
        Gui::Label({10, 20, 600, 600}, "60");
    }
};

class GuiRecorderTest : public testsupport::EngineTest {
protected:
    // Items, queued input and style settings would otherwise carry over from one test to the next,
    // and a colour or font size set there would show up in later items.
    void SetUp() override {
        Gui::Recorder().Clear();
        engine::GuiStyle::Reset();
    }
    engine::GuiRecorder& Rec() { return Gui::Recorder(); }
};

TEST_F(GuiRecorderTest, RecordsTheLastPassAndPressesButtonsByLabel) {
    auto* view = engine::SceneObject::Create("debug")->AddComponent<DebugView>();
    Eng().Frame();
    // A closed view draws its button and returns, so one item is all there is.
    ASSERT_EQ(Rec().Items().size(), 1u);
    const engine::GuiItem* log = Rec().Find(GuiItemKind::Button, "log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->rect, (Rect{660, 0, 60, 60}));

    Rec().PressButton("log");
    Eng().Frame();
    EXPECT_TRUE(view->open);
    // The press lands in the pass that draws the button, and the window opens in that pass.
    EXPECT_TRUE(Rec().Shows(GuiItemKind::Window, "错误窗口"));
    const engine::GuiItem* label = Rec().Find(GuiItemKind::Label, "Error");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->window, 0);
    EXPECT_TRUE(label->laidOut);
    EXPECT_EQ(Rec().Find(GuiItemKind::Label, "60")->window, -1);  // drawn after the window closed

    // One press, one click: the next pass does not press it again.
    Eng().Frame();
    EXPECT_TRUE(view->open);
    EXPECT_EQ(view->presses, 1);
    // Works only because the window is open: "Clean" has to be drawn in the pass for the press to
    // reach it. The same counter is used for both buttons, so it goes from 1 to 2.
    Rec().PressButton("Clean");
    Eng().Frame();
    EXPECT_EQ(view->presses, 2);
}

// Style is read when a control is drawn and stored with its item, so it must be set before the
// frame runs.
TEST_F(GuiRecorderTest, ItemsCarryTheStyleAndAFrameWithoutGuiShowsNothing) {
    auto* o = engine::SceneObject::Create("debug");
    o->AddComponent<DebugView>();
    engine::GuiStyle::Current().color = engine::Color::Gray();
    engine::GuiStyle::Current().buttonFontSize = 20;
    Eng().Frame();
    const engine::GuiItem* log = Rec().Find(GuiItemKind::Button, "log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->color, engine::Color::Gray());
    EXPECT_EQ(log->fontSize, 20);
    // An inactive object gets no OnGUI, so no drawing call replaces the old items. The list must
    // be emptied by the frame itself, or the button would seem to be still on screen.
    o->SetActive(false);
    Eng().Frame();
    EXPECT_TRUE(Rec().Items().empty());
}

// The exception goes on to the caller, but the window is closed on the way out. Otherwise the
// label that follows would count as part of window 7.
TEST_F(GuiRecorderTest, AWindowWhoseContentsThrowIsStillClosed) {
    EXPECT_THROW(Gui::Window(
                     7, {0, 0, 10, 10}, [](int) { throw std::runtime_error("bad"); }, "w"),
                 std::runtime_error);
    Gui::Label({0, 0, 1, 1}, "after");
    EXPECT_EQ(Rec().Find(GuiItemKind::Label, "after")->window, -1);
}

}  // namespace

namespace {

// A one-line field that keeps its text between passes and counts submissions.
class Prompt : public engine::Component {
public:
    std::string line;
    std::vector<std::string> submitted;
    void OnGUI() override {
        // The field changes line in place and returns true only in the pass in which the text is
        // submitted. The text is stored before it is cleared, so the next entry starts empty.
        if (Gui::TextField({0, 0, 300, 30}, "prompt", line)) {
            submitted.push_back(line);
            line.clear();
        }
    }
};

TEST_F(GuiRecorderTest, TypedTextReachesItsFieldAndEnterSubmitsIt) {
    auto* prompt = engine::SceneObject::Create("console")->AddComponent<Prompt>();
    // The false keeps the text in the field without submitting; left out, as below, the text is
    // submitted as if by Enter.
    Rec().TypeText("prompt", "half", false);
    Rec().TypeText("other", "lost");  // no field of that name: nothing happens
    Eng().Frame();
    EXPECT_EQ(prompt->line, "half");
    EXPECT_TRUE(prompt->submitted.empty());
    const engine::GuiItem* field = Rec().Find(GuiItemKind::TextField, "prompt");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, "half");
    EXPECT_EQ(field->rect, (Rect{0, 0, 300, 30}));

    // Typing replaces what the field holds: "half" followed by "half done" submits "half done",
    // not the two joined.
    Rec().TypeText("prompt", "half done");
    Eng().Frame();
    EXPECT_EQ(prompt->submitted, std::vector<std::string>{"half done"});
    EXPECT_EQ(prompt->line, "");
    Eng().Frame();  // one submission per typing
    EXPECT_EQ(prompt->submitted.size(), 1u);
}

}  // namespace
