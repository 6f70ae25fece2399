// The event system on the simulated clock: input reported as a player would, events read back
// from recorder components in the order they arrived.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "support/ui_place.h"

namespace {

using engine::Input;
using engine::SceneObject;
using engine::Vector2;

// The recorders are made by AddComponent without arguments, so they find the log through this
// pointer. It is set from SetUp to TearDown and null otherwise, and Note does not check it, so
// recorders may receive events only in between.
std::vector<std::string>* gLog = nullptr;
// Writes entries such as "a:down": the name of the object that owns the handler, which after
// bubbling need not be the object that was hit.
void Note(const engine::Component* c, const char* what) { gLog->push_back(c->Owner()->Name() + ":" + what); }

struct PressRecorder : engine::Component,
                       engine::IPointerDownHandler,
                       engine::IPointerUpHandler,
                       engine::IPointerClickHandler {
    void OnPointerDown(engine::PointerEventData&) override { Note(this, "down"); }
    void OnPointerUp(engine::PointerEventData&) override { Note(this, "up"); }
    // Tells apart a click that arrives while the drag is still marked as running, which happens
    // when one object takes both press and drag.
    void OnPointerClick(engine::PointerEventData& d) override { Note(this, d.dragging ? "click-after-drag" : "click"); }
};
// Notes the stages of a drag in the shared log and keeps the movements for the test that checks
// their size.
struct DragRecorder : engine::Component,
                      engine::IInitializePotentialDragHandler,
                      engine::IBeginDragHandler,
                      engine::IDragHandler,
                      engine::IEndDragHandler {
    // One entry per OnDrag, in order of arrival; the begin and end of a drag add none.
    std::vector<Vector2> deltas;
    void OnInitializePotentialDrag(engine::PointerEventData&) override { Note(this, "init-drag"); }
    void OnBeginDrag(engine::PointerEventData&) override { Note(this, "begin-drag"); }
    void OnDrag(engine::PointerEventData& d) override {
        Note(this, "drag");
        deltas.push_back(d.delta);
    }
    void OnEndDrag(engine::PointerEventData&) override { Note(this, "end-drag"); }
};
struct HoverRecorder : engine::Component, engine::IPointerEnterHandler, engine::IPointerExitHandler {
    void OnPointerEnter(engine::PointerEventData&) override { Note(this, "enter"); }
    void OnPointerExit(engine::PointerEventData&) override { Note(this, "exit"); }
};
struct DropRecorder : engine::Component, engine::IDropHandler {
    void OnDrop(engine::PointerEventData&) override { Note(this, "drop"); }
};
struct ScrollRecorder : engine::Component, engine::IScrollHandler {
    // Overwritten by each scroll, so it holds the latest amount.
    Vector2 last;
    void OnScroll(engine::PointerEventData& d) override {
        Note(this, "scroll");
        last = d.scrollDelta;
    }
};
struct SelectRecorder : engine::Component,
                        engine::ISelectHandler,
                        engine::IDeselectHandler,
                        engine::IUpdateSelectedHandler,
                        engine::IMoveHandler,
                        engine::ISubmitHandler,
                        engine::ICancelHandler {
    void OnSelect(engine::BaseEventData&) override { Note(this, "select"); }
    void OnDeselect(engine::BaseEventData&) override { Note(this, "deselect"); }
    void OnUpdateSelected(engine::BaseEventData&) override { Note(this, "update-selected"); }
    void OnMove(engine::AxisEventData& d) override {
        // Left is the one direction told apart; any other is noted as plain "move".
        Note(this, d.moveDir == engine::MoveDirection::Left ? "move-left" : "move");
    }
    void OnSubmit(engine::BaseEventData&) override { Note(this, "submit"); }
    void OnCancel(engine::BaseEventData&) override { Note(this, "cancel"); }
};
// Fails on a click without noting anything, so the log shows whether a second handler on the same
// object is still reached.
struct Throwing : engine::Component, engine::IPointerClickHandler {
    void OnPointerClick(engine::PointerEventData&) override { throw std::runtime_error("broken listener"); }
};

// A 200 x 100 screen, one canvas of scale 1. Layout (canvas units, from the bottom-left):
//   panel   (0,0)-(100,100) with children a (10,10)-(40,40) and b (60,10)-(90,40)
//   other   (150,0)-(200,100)
class PointerEventsTest : public testsupport::EngineTest {
public:
    void SetUp() override {
        // The table test calls SetUp again for each case on the same fixture, so the events of the
        // case before must go.
        log.clear();
        gLog = &log;
        // The pointer starts over nothing (between the panel and the other box).
        Input::MovePointer({120, 50});
        // At scale 1 a pixel is a canvas unit, so pointer positions can be read straight off the
        // layout: (20, 20) is in a, (70, 20) in b and (170, 50) in other.
        engine::Canvas::SetScreenSize({200, 100});
        canvasObject = SceneObject::Create("canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
        SceneObject::Create("events")->AddComponent<engine::EventSystem>();
        // Parents come before children, and a before b: the order of creation is also the drawing
        // order that decides which of two overlapping boxes is hit.
        panel = Box("panel", canvasObject, {0, 0, 100, 100});
        a = Box("a", panel, {10, 10, 30, 30});
        b = Box("b", panel, {60, 10, 30, 30});
        other = Box("other", canvasObject, {150, 0, 50, 100});
    }
    void TearDown() override {
        // Input is shared static state. Without the reset a button or touch still held at the end
        // of one case would be seen by the next.
        Input::Reset();
        gLog = nullptr;
        EngineTest::TearDown();
    }
    // An object with a raycast image over `r` of its parent (which starts at the bottom-left).
    static SceneObject* Box(const char* name, SceneObject* parent, engine::Rect r) {
        SceneObject* o = SceneObject::Create(name, parent);
        // The image is what the raycast can hit; a bare object with a handler would not be found
        // under the pointer.
        o->AddComponent<engine::Image>();
        return testsupport::PlaceUi(o, r);
    }
    // Input reported before this call is turned into events during it, so two reports without a
    // frame between them are handled together.
    void Frame() { Eng().Frame(); }

    std::vector<std::string> log;
    SceneObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
    SceneObject *panel = nullptr, *a = nullptr, *b = nullptr, *other = nullptr;
};

// One scripted gesture and the events it must produce.
struct PointerCase {
    const char* name;
    // Gets the fixture as an argument because the boxes are created anew for each case, after this
    // table was built; a box pointer stored in the table would be stale.
    std::function<void(PointerEventsTest&)> setup;
    std::vector<std::function<void()>> frames;  // each reports input, then a frame runs
    // Compared with the whole log, so an extra event fails the case just as a missing one does.
    std::vector<std::string> expected;
};

TEST_F(PointerEventsTest, GesturesSendTheirEventsInOrder) {
    // These helpers report nothing themselves: they return an action that the loop runs later. The
    // point is captured by value because the parameter is gone by then.
    const auto press = [](Vector2 p) { return [p] { Input::PressPointer(p); }; };
    const auto move = [](Vector2 p) { return [p] { Input::MovePointer(p); }; };
    const auto release = [] { return [] { Input::ReleasePointer(); }; };
    const std::vector<PointerCase> cases = {
        {"a click on a handler",
         [](PointerEventsTest& t) { t.a->AddComponent<PressRecorder>(); },
         {press({20, 20}), release()},
         {"a:down", "a:up", "a:click"}},
        {"a wobble below the drag threshold still clicks and drags nothing",
         [](PointerEventsTest& t) {
             // The move is 5 across and 4 up, about 6.4 pixels. The panel still hears of a
             // possible drag at the press, before it is known whether one will follow.
             t.a->AddComponent<PressRecorder>();
             t.panel->AddComponent<DragRecorder>();
         },
         {press({20, 20}), move({25, 24}), release()},
         {"a:down", "panel:init-drag", "a:up", "a:click"}},
        {"past the threshold the parent's drag takes over and the click is cancelled",
         [](PointerEventsTest& t) {
             // 15 pixels are enough to start the drag. In that frame the panel begins, a gets its
             // up at once because the press is taken from it, and the first drag follows. The
             // release then brings only the panel's end, with no second up for a.
             t.a->AddComponent<PressRecorder>();
             t.panel->AddComponent<DragRecorder>();
         },
         {press({20, 20}), move({35, 20}), move({38, 22}), release()},
         {"a:down", "panel:init-drag", "panel:begin-drag", "a:up", "panel:drag", "panel:drag", "panel:end-drag"}},
        {"one object taking press and drag gets its click after the drag",
         [](PointerEventsTest& t) {
             // The pointer moves to (35, 35), still inside a. As the same object takes both press
             // and drag, the press is not withdrawn: up and click wait for the release and come
             // before the end of the drag.
             t.a->AddComponent<PressRecorder>();
             t.a->AddComponent<DragRecorder>();
         },
         {press({20, 20}), move({35, 35}), release()},
         {"a:down", "a:init-drag", "a:begin-drag", "a:drag", "a:up", "a:click-after-drag", "a:end-drag"}},
        {"released somewhere else after a drag: drop there, no click",
         [](PointerEventsTest& t) {
             // (70, 20) lies in b, which gets the drop before a hears that its drag ended. The
             // click is missing because press and release met different objects.
             t.a->AddComponent<PressRecorder>();
             t.a->AddComponent<DragRecorder>();
             t.b->AddComponent<DropRecorder>();
         },
         {press({20, 20}), move({70, 20}), release()},
         {"a:down", "a:init-drag", "a:begin-drag", "a:drag", "a:up", "b:drop", "a:end-drag"}},
        {"released somewhere else without a drag handler: up, no click",
         [](PointerEventsTest& t) { t.a->AddComponent<PressRecorder>(); },
         {press({20, 20}), move({70, 20}), release()},
         {"a:down", "a:up"}},
        {"enter and exit go child first, up to the common parent",
         [](PointerEventsTest& t) {
             // From a to b the pointer stays within the panel, so the panel hears nothing. (5, 50)
             // is inside the panel but left of both children, so b alone is left; (120, 50) is
             // beyond the panel's right edge at 100.
             t.a->AddComponent<HoverRecorder>();
             t.b->AddComponent<HoverRecorder>();
             t.panel->AddComponent<HoverRecorder>();
         },
         {move({20, 20}), move({70, 20}), move({5, 50}), move({120, 50})},
         {"a:enter", "panel:enter", "a:exit", "b:enter", "b:exit", "panel:exit"}},
        {"an event bubbles to the nearest parent that takes it",
         [](PointerEventsTest& t) { t.panel->AddComponent<PressRecorder>(); },
         {press({20, 20}), release()},
         {"panel:down", "panel:up", "panel:click"}},
        {"a graphic that is no raycast target lets the pointer through",
         [](PointerEventsTest& t) {
             t.a->AddComponent<PressRecorder>();
             // The rectangle is relative to a, so the cover lies exactly over it. Were it hit, its
             // own recorder would take the press before a, being the nearer one.
             SceneObject* cover = Box("cover", t.a, {0, 0, 30, 30});
             cover->GetComponent<engine::Image>()->raycastTarget = false;
             cover->AddComponent<PressRecorder>();
         },
         {press({20, 20}), release()},
         {"a:down", "a:up", "a:click"}},
        {"of two overlapping targets the one drawn later is hit",
         [](PointerEventsTest& t) {
             t.a->AddComponent<PressRecorder>();
             // Added to the panel after a and b, so it is drawn over a, and its 50 x 50 area
             // includes (20, 20).
             Box("front", t.panel, {0, 0, 50, 50})->AddComponent<PressRecorder>();
         },
         {press({20, 20}), release()},
         {"front:down", "front:up", "front:click"}},
        {"a canvas sorted higher is hit before one drawn later",
         [](PointerEventsTest& t) {
             t.a->AddComponent<PressRecorder>();
             // The second canvas is created later and also covers (20, 20), so nothing but the
             // higher sorting order, 5 against 1, puts a in front.
             t.canvas->sortingOrder = 5;
             SceneObject* second = SceneObject::Create("second");
             second->AddComponent<engine::Canvas>()->sortingOrder = 1;
             Box("under", second, {0, 0, 100, 100})->AddComponent<PressRecorder>();
         },
         {press({20, 20}), release()},
         {"a:down", "a:up", "a:click"}},
        {"an inactive object is not hit",
         [](PointerEventsTest& t) {
             // The panel listens too, to show that the pointer passes through the inactive box to
             // what lies behind it.
             t.panel->AddComponent<PressRecorder>();
             t.a->AddComponent<PressRecorder>();
             t.a->SetActive(false);
         },
         {press({20, 20}), release()},
         {"panel:down", "panel:up", "panel:click"}},
        {"a press and release within one frame is a click",
         [](PointerEventsTest& t) { t.b->AddComponent<PressRecorder>(); },
         {[] {
             // By the time the frame runs the pointer is up again, so looking at its final state
             // alone would miss the press.
             Input::PressPointer({70, 20});
             Input::ReleasePointer();
         }},
         {"b:down", "b:up", "b:click"}},
        {"a touch enters, presses, clicks and leaves",
         [](PointerEventsTest& t) {
             t.a->AddComponent<PressRecorder>();
             t.a->AddComponent<HoverRecorder>();
         },
         {[] {
              // Press and release must name the same touch. Unlike the mouse pointer, which stays
              // where it is, a touch that ends also leaves: the exit comes last, without any move.
              Input::PressTouch(3, {20, 20});
          },
          [] { Input::ReleaseTouch(3); }},
         {"a:enter", "a:down", "a:up", "a:click", "a:exit"}},
        {"a press selects, the next frames update it, a press elsewhere deselects",
         [](PointerEventsTest& t) { t.a->AddComponent<SelectRecorder>(); },
         {press({20, 20}), release(), press({170, 50}), release()},
         {"a:select", "a:update-selected", "a:update-selected", "a:deselect"}},
        {"keys reach the selected object: move, submit, cancel",
         [](PointerEventsTest& t) { t.a->AddComponent<SelectRecorder>(); },
         {press({20, 20}),
          [] {
              // Within a frame pointer events come first, then the update of the selected object,
              // then the keys. The press frame gives select and update, this one update and
              // move-left, the next update, submit and cancel, which makes three updates.
              Input::ReleasePointer();
              Input::PressKey(engine::KeyCode::LeftArrow);
          },
          [] {
              Input::PressKey(engine::KeyCode::Return);
              Input::PressKey(engine::KeyCode::Escape);
          }},
         {"a:select", "a:update-selected", "a:update-selected", "a:move-left", "a:update-selected", "a:submit",
          "a:cancel"}},
        {"the wheel scrolls what is under the pointer",
         [](PointerEventsTest& t) { t.panel->AddComponent<ScrollRecorder>(); },
         {move({20, 20}),
          [] {
              // Nothing is reported with a position here: the scroll goes to where the frame
              // before left the pointer. That is over a, which takes no scroll, so it bubbles to
              // the panel.
              Input::Scroll({0, 2});
          }},
         {"panel:scroll"}},
        {"a failing handler is logged and the others still get the event",
         [](PointerEventsTest& t) {
             // Added before the recorder, on the same object, so its exception has to be contained
             // for the recorder to note the click.
             t.a->AddComponent<Throwing>();
             t.a->AddComponent<PressRecorder>();
         },
         {press({20, 20}), release()},
         {"a:down", "a:up", "a:click"}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for every case.
        TearDown();
        // The first round discards the screen that the test framework had already set up, and the
        // last round's is left for its closing TearDown. The new engine must exist before SetUp,
        // which creates scene objects and does not make an engine itself.
        engine_ = std::make_unique<engine::Engine>();
        SetUp();
        c.setup(*this);
        // Runs with the pointer still at (120, 50), over no box, so the setup is in place before
        // the first gesture and the log is still empty.
        Frame();
        for (const auto& f : c.frames) {
            // The input has to be reported before the frame that is to handle it.
            f();
            Frame();
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(PointerEventsTest, DragEventsCarryTheMovementSinceTheLastEvent) {
    // The press lands on a, which has no drag handler, so the panel behind it becomes the dragged
    // object.
    auto* drag = panel->AddComponent<DragRecorder>();
    Input::PressPointer({20, 20});
    Frame();
    Input::MovePointer({32, 20});
    Frame();
    Input::MovePointer({35, 24});
    Frame();
    Input::ReleasePointer();
    Frame();
    // Two moves, two drags: the press and the release add none. The first delta is the full 12
    // since the press, including the part used up by the threshold. The second is just 5 long and
    // still sent, because the threshold counts only until the drag has begun.
    ASSERT_EQ(drag->deltas.size(), 2u);
    EXPECT_EQ(drag->deltas[0], (Vector2{12, 0}));
    EXPECT_EQ(drag->deltas[1], (Vector2{3, 4}));
}

TEST_F(PointerEventsTest, ButtonsClickThroughTheEventSystemOnlyWhenInteractable) {
    auto* button = a->AddComponent<engine::Button>();
    int clicks = 0;
    // The listener holds a reference to the local counter, so no click may arrive after this
    // test's body has ended.
    button->OnClick().Add([&] { ++clicks; });
    // The same gesture both times. The enabled round comes first and shows that it does reach the
    // button, so the total of 1 means the second was refused.
    for (bool interactable : {true, false}) {
        button->SetInteractable(interactable);
        Input::PressPointer({20, 20});
        Frame();
        Input::ReleasePointer();
        Frame();
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerEventsTest, HitsFollowTheCanvasScaleAndRectMasks) {
    // Twice the pixels per unit: screen (40, 40) is canvas (20, 20), inside a.
    canvas->scaleFactor = 2;
    // Doubled along with the scale factor, so the canvas still measures 200 x 100 units and the
    // layout comments stay true.
    engine::Canvas::SetScreenSize({400, 200});
    // Asks directly, without running a frame, and lists the front object first: a is drawn over
    // its parent.
    auto hits = engine::EventSystem::RaycastAll({40, 40});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject.Get(), a);
    EXPECT_EQ(hits[1].gameObject.Get(), panel);
    // A mask on the panel narrower than a hides the part of a outside it.
    panel->AddComponent<engine::RectMask2D>();
    // The panel now spans x from 0 to 15 while a keeps 10 to 40, leaving a visible strip from 10
    // to 15.
    panel->GetComponent<engine::RectTransform>()->sizeDelta = {15, 100};
    EXPECT_TRUE(engine::EventSystem::RaycastAll({40, 40}).empty()) << "(20, 20) lies outside the 15-unit-wide panel";
    // Screen (24, 24) is canvas (12, 12), inside that strip, so both a and the panel are hit
    // again.
    EXPECT_EQ(engine::EventSystem::RaycastAll({24, 24}).size(), 2u);
}

}  // namespace
