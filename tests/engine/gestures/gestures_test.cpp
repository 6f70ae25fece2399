// The gesture recogniser: swipe on nothing and drag on an object, taps with the picked object,
// pinches by mouse with the pinch key and by two fingers, and handlers that come and go.
#include "engine/gestures/gestures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"

namespace {

using engine::Gesture;
using engine::GestureKind;
using engine::Gestures;
using engine::Input;
using engine::SceneObject;
using engine::Vector2;

// A press here lands on the crate and picks it; one at {100, 100} finds nothing. The cases below
// choose between drag and swipe by choosing between these two points.
constexpr Vector2 kCentre{500, 300};

// Builds a small scene, subscribes to all four kinds of gesture and turns what arrives into one
// line of text. A test then checks kind, finger count, movement, picked object and order in a
// single comparison, and an unexpected extra gesture fails it too.
class GesturesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Screen::SetDesignResolution(1000, 600);
        SceneObject* cam = SceneObject::Create("Main Camera");
        // The tag marks this as the scene's main camera. It stands at z = -10, back from the crate
        // at z = 0, so the crate is in front of it when a press is turned into a pick.
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>();  // 5 units up from the centre: 50 pixels a unit
        // A 2 x 2 unit "Crate" in the middle of the screen.
        SceneObject* crate = SceneObject::Create("Crate");
        crate->GetTransform()->SetLocalScale({2, 2, 1});
        crate->AddComponent<engine::SpriteRenderer>()->sprite =
            engine::Sprite::Covering(std::make_shared<engine::Texture2D>(
                100, 100, std::vector<engine::Color32>(100 * 100, engine::Color32{255, 255, 255, 255})));
        // One handler per kind, all appending to the same list, so the list also keeps the order
        // in which different kinds arrive within a frame. The handlers capture this and write into
        // the fixture's own vector.
        for (GestureKind kind : {GestureKind::Swipe, GestureKind::Drag, GestureKind::SimpleTap, GestureKind::Pinch})
            Gestures::Subscribe(kind, [this](const Gesture& g) { heard_.push_back(g); });
    }
    // "kind:touches:dx,dy:picked" per gesture heard, then forgotten.
    std::string Heard() {
        // Indexed by the numeric value of GestureKind, so the names must stay in the order of the
        // enumerators; a kind added or moved there needs the same change here.
        static const char* kinds[] = {"swipe", "drag", "tap", "pinch"};
        std::string out;
        for (const Gesture& g : heard_) {
            if (!out.empty()) out += " ";
            out += std::string(kinds[static_cast<int>(g.kind)]) + ":" + std::to_string(g.touchCount) + ":";
            // A pinch is shown by its change of distance alone, the other kinds by x and y. The
            // casts drop any fraction, so 0.9 would read as 0; the movements used here come out as
            // whole pixels.
            out += g.kind == GestureKind::Pinch ? std::to_string(static_cast<int>(g.deltaPinch))
                                                : std::to_string(static_cast<int>(g.deltaPosition.x)) + "," +
                                                      std::to_string(static_cast<int>(g.deltaPosition.y));
            out += ":" + (g.pickedObject ? g.pickedObject->Name() : std::string("-"));
        }
        // Emptying the list lets one test call this after every step and see just what that step
        // caused. An empty string therefore means that nothing was heard since the last call.
        heard_.clear();
        return out;
    }
    std::vector<Gesture> heard_;
};

// Runs each case as press, one frame, the moves, a hold and a release. The cases share one scene
// and one recogniser, so they also show that nothing of a finished press leaks into the next one.
TEST_F(GesturesTest, OneFingerMovesSwipeOrDragAndQuickStillPressesTap) {
    struct Case {
        const char* what;
        Vector2 from;
        // Steps relative to the last position, not points on the screen: {100, 100} with {20, 0}
        // and {10, -5} goes to {120, 100} and then {130, 95}, and each step is reported as its own
        // swipe.
        std::vector<Vector2> moves;  // one frame each
        // Counted in frames after the moves, on top of the frame of the press and those of the
        // moves. One frame is short enough for a tap, 40 are not.
        int framesHeld;              // before lifting
        const char* heard;
    } cases[] = {
        {"tap on the crate", kCentre, {}, 1, "tap:1:0,0:Crate"},
        {"tap on nothing", {100, 100}, {}, 1, "tap:1:0,0:-"},
        {"a jitter within the threshold is still a tap", kCentre, {{5, 3}}, 1, "tap:1:0,0:Crate"},
        {"held too long is no tap", kCentre, {}, 40, ""},
        {"moving from nothing swipes", {100, 100}, {{20, 0}, {10, -5}}, 1, "swipe:1:20,0:- swipe:1:10,-5:-"},
        {"moving from the crate drags it", kCentre, {{0, 30}}, 1, "drag:1:0,30:Crate"},
        {"back under the threshold after moving is no tap",
         {100, 100},
         {{20, 0}, {-20, 0}},
         1,
         "swipe:1:20,0:- swipe:1:-20,0:-"},
    };
    for (const Case& c : cases) {
        Input::PressPointer(c.from);
        Eng().Frame();
        Vector2 at = c.from;
        // The frame inside the loop matters: without it the moves would run together into one, and
        // a case with two steps would hear one swipe. In the last case {20, 0} and {-20, 0} would
        // even cancel out and look like a tap.
        for (Vector2 m : c.moves) {
            at += m;
            Input::MovePointer(at);
            Eng().Frame();
        }
        Eng().RunFrames(c.framesHeld);
        Input::ReleasePointer();
        // The release is seen in this frame, and a tap can be told only now, when the length of
        // the press and its movement are both known.
        Eng().Frame();
        EXPECT_EQ(Heard(), c.heard) << c.what;
    }
}

// Follows one pinch through both sources, then the cases next to it: the wrong key, a single
// finger, two fingers moving together. Heard() is called between steps, so each expectation covers
// its own step.
TEST_F(GesturesTest, PinchesByMouseWithThePinchKeyAndByTwoFingers) {
    // The mouse: a mirrored second finger about the press.
    Input::PressKey(engine::KeyCode::LeftAlt);
    Input::PressPointer(kCentre);
    Eng().Frame();
    // With the pointer 50 to the right of the press, its mirror image is 50 to the left, so the
    // distance grows from 0 to 100. Going back to 30 makes it 60, which gives the second value,
    // -40.
    Input::MovePointer(kCentre + Vector2{50, 0});
    Eng().Frame();
    Input::MovePointer(kCentre + Vector2{30, 0});
    Eng().Frame();
    Input::ReleasePointer();
    Input::ReleaseKey(engine::KeyCode::LeftAlt);
    Eng().Frame();
    EXPECT_EQ(Heard(), "pinch:2:100:Crate pinch:2:-40:Crate");

    // Another key for it.
    Gestures::SetPinchKey(engine::KeyCode::LeftControl);
    Input::PressKey(engine::KeyCode::LeftAlt);
    Input::PressPointer({100, 100});
    Eng().Frame();
    Input::MovePointer({150, 100});
    Eng().Frame();
    Input::ReleasePointer();
    Input::ReleaseKey(engine::KeyCode::LeftAlt);
    Eng().Frame();
    EXPECT_EQ(Heard(), "swipe:1:50,0:-");

    // Fingers only, as a touch screen reports them: the first is the primary pointer, so one
    // finger swipes and taps; with a second down the pinch counts from where that one came
    // down, both moving together swipe with two fingers, and lifting them is no tap.
    Input::PressTouch(3, {100, 100});
    Eng().Frame();
    Input::MoveTouch(3, {130, 100});
    Eng().Frame();
    Input::ReleaseTouch(3);
    // Two frames, because a lifted finger is still listed as ended in the first and is gone in the
    // second. The next press then starts from no fingers at all.
    Eng().RunFrames(2);
    EXPECT_EQ(Heard(), "swipe:1:30,0:-");
    Input::PressTouch(3, kCentre);
    Eng().Frame();
    Input::ReleaseTouch(3);
    Eng().RunFrames(2);
    EXPECT_EQ(Heard(), "tap:1:0,0:Crate");

    Input::PressTouch(7, {400, 300});
    Eng().Frame();
    // The second finger comes down 200 pixels from the first. Its arrival alone is no movement, so
    // nothing is heard until one of them moves.
    Input::PressTouch(9, {600, 300});
    Eng().Frame();
    EXPECT_EQ(Heard(), "");
    // Moving one finger is both gestures at once. The distance goes from 200 to 250, a pinch of
    // 50, and the middle between the fingers from x = 500 to 525, a swipe of 25.
    Input::MoveTouch(9, {650, 300});
    Eng().Frame();
    EXPECT_EQ(Heard(), "pinch:2:50:- swipe:2:25,0:-");
    // Both fingers rise by 20 before the frame runs, so the distance stays 250 and no pinch is
    // reported; the middle moves by the full 20. A frame between the two calls would show them as
    // separate movements.
    Input::MoveTouch(7, {400, 320});
    Input::MoveTouch(9, {650, 320});
    Eng().Frame();
    EXPECT_EQ(Heard(), "swipe:2:0,20:-");
    Input::ReleaseTouch(9);
    Input::ReleaseTouch(7);
    Eng().RunFrames(2);
    EXPECT_EQ(Heard(), "");
}

// What counts is where a press begins, not where it goes afterwards. The presses below start on
// the panel, then beside it, then on the panel again with the rule switched off.
TEST_F(GesturesTest, PressesBegunOverTheUiAreLeftToIt) {
    // A 200 x 100 panel in the bottom-left corner of the screen, over the world.
    engine::Canvas::SetScreenSize({1000, 600});
    SceneObject* canvas = SceneObject::Create("canvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject* panel = SceneObject::Create("panel", canvas);
    panel->AddComponent<engine::Image>();
    auto* rt = panel->GetComponent<engine::RectTransform>();
    // Anchors and pivot all at the corner make the panel cover x 0 to 200 and y 0 to 100. So {50,
    // 50} is on it and {300, 50} is 100 pixels past its right edge.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {200, 100};

    // One whole press in three frames: down, moved, up. A move of {0, 0} leaves the pointer in
    // place and makes it a tap.
    const auto press = [&](Vector2 at, Vector2 move) {
        Input::PressPointer(at);
        Eng().Frame();
        Input::MovePointer(at + move);
        Eng().Frame();
        Input::ReleasePointer();
        Eng().Frame();
    };
    press({50, 50}, {40, 0});
    press({50, 50}, {0, 0});
    EXPECT_EQ(Heard(), "") << "the panel has them";
    press({300, 50}, {40, 0});  // beside it, and a drag onto it
    // Ends at {100, 50}, on the panel, and is still heard in full because it began outside.
    press({300, 50}, {-200, 0});
    EXPECT_EQ(Heard(), "swipe:1:40,0:- swipe:1:-200,0:-");
    // With the rule off the panel no longer keeps the press. The tap is heard with no picked
    // object: the picked one comes from the world, and no crate lies behind this corner.
    Gestures::ignoreOverUi = false;
    press({50, 50}, {0, 0});
    EXPECT_EQ(Heard(), "tap:1:0,0:-");
}

// Handlers run in the order of subscription, and the list may change while it is being run. The
// fixture's own tap handler was subscribed first and hears both taps whatever the others do.
TEST_F(GesturesTest, HandlersComeAndGoAndOneFailingDoesNotStopTheOthers) {
    std::vector<std::string> order;
    // Declared ahead of the first handler, which captures it by reference: the id is known only
    // once the second handler has been subscribed, before any tap arrives.
    engine::ListenerId second = 0;
    Gestures::Subscribe(GestureKind::SimpleTap, [&](const Gesture&) {
        order.push_back("first");
        Gestures::Unsubscribe(GestureKind::SimpleTap, second);  // respected at once
    });
    second = Gestures::Subscribe(GestureKind::SimpleTap, [&](const Gesture&) { order.push_back("second"); });
    Gestures::Subscribe(GestureKind::SimpleTap, [&](const Gesture&) {
        order.push_back("failing");
        throw std::runtime_error("boom");
    });
    const engine::ListenerId last =
        Gestures::Subscribe(GestureKind::SimpleTap, [&](const Gesture&) { order.push_back("last"); });
    for (int i = 0; i < 2; ++i) {
        Input::PressPointer(kCentre);
        Eng().Frame();
        Input::ReleasePointer();
        Eng().Frame();
        // Runs after each tap, so "last" hears the first tap and not the second. The second time
        // round the id is already gone, and removing it again does nothing.
        Gestures::Unsubscribe(GestureKind::SimpleTap, last);
    }
    // "second" is missing even from the first tap, since it was removed while that tap was being
    // handed out. "failing" throws both times and stays subscribed, hence two log entries.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "failing", "last", "first", "failing"}));
    EXPECT_EQ(log_.Count(engine::LogType::Exception, "gesture handler: boom"), 2);
    EXPECT_EQ(Heard(), "tap:1:0,0:Crate tap:1:0,0:Crate");
}

class TouchInputTest : public testsupport::EngineTest {};

// Checks the list of fingers that the recogniser's two-finger gestures depend on: order of
// arrival, phases, and how long a lifted finger stays listed.
TEST_F(TouchInputTest, FingersAreListedWithTheirPhasesAndMultiTouchCanBeOff) {
    engine::Engine& eng = Eng();
    Input::PressTouch(1, {10, 10});
    Input::PressTouch(2, {50, 50});
    eng.Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::Touches()[1].phase, engine::TouchPhase::Began);
    Input::MoveTouch(2, {60, 40});
    // Two moves before one frame add up: from {50, 50} by way of {60, 40} to {70, 40} gives {20,
    // -10}. The point in between is not seen.
    Input::MoveTouch(2, {70, 40});
    eng.Frame();
    EXPECT_EQ(Input::Touches()[0].phase, engine::TouchPhase::Stationary);
    EXPECT_EQ(Input::Touches()[1].phase, engine::TouchPhase::Moved);
    EXPECT_EQ(Input::Touches()[1].deltaPosition, (Vector2{20, -10}));
    Input::ReleaseTouch(1);
    Input::MoveTouch(3, {0, 0});  // a finger that never came down
    eng.Frame();
    EXPECT_EQ(Input::Touches()[0].phase, engine::TouchPhase::Ended) << "listed in the frame it was lifted";
    eng.Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::Touches()[0].fingerId, 2);

    Input::SetMultiTouchEnabled(false);
    // Finger 2 is still down, so finger 4 is not taken in, and it does not step in later when
    // finger 2 leaves.
    Input::PressTouch(4, {1, 1});
    eng.Frame();
    EXPECT_EQ(Input::TouchCount(), 1) << "one finger at a time";
    Input::ReleaseTouch(2);
    Input::ReleaseTouch(4);  // an ignored finger counts again only once it was lifted
    eng.Frame();
    Input::PressTouch(4, {1, 1});
    eng.Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::Touches()[0].fingerId, 4);
}

}  // namespace
