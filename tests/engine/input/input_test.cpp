/*
 * Reports made-up key, mouse, touch and text input and checks what a game would read from it.
 * Reports are collected and take effect when the next frame begins, so the tests go in steps of
 * report, frame, query. Down and up states, typed text and scrolling last for one frame, while
 * held states last until a release is reported. A keyboard claim is different: it hides the keys
 * at once, in the middle of a frame.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/engine_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;

class InputTest : public testsupport::EngineTest {};

TEST_F(InputTest, AKeyIsDownForOneFrameAndHeldUntilReleased) {
    Input::PressKey(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape)) << "reports take effect at the next frame";
    Eng().Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::AnyKeyDown());
    // Systems repeat a held key as further presses. Such a repeat must neither bring back the down
    // state nor add an event, or one long press would act many times.
    Input::PressKey(KeyCode::Escape);  // a repeat while held is no new press
    Eng().Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::KeyEvents().empty());
    Input::ReleaseKey(KeyCode::Escape);
    Eng().Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    Eng().Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

// Down and up are kept apart from the held state, so a key pressed and released between two frames
// is not lost: both are true while GetKey is already false. Code that looked at GetKey alone would
// miss it.
TEST_F(InputTest, ATapWithinOneFrameIsBothDownAndUpWithItsEventsInOrder) {
    Input::PressKey(KeyCode::A);
    Input::PressKey(KeyCode::F2);
    Input::ReleaseKey(KeyCode::A);
    Eng().Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A) && Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    const auto events = Input::KeyEvents();
    // A down, F2 down, A up: the events keep the order of the reports, which the state queries
    // cannot show.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].key, KeyCode::A);
    EXPECT_EQ(events[1].key, KeyCode::F2);
    EXPECT_FALSE(events[2].down);
}

TEST_F(InputTest, ThePointerPressesMovesAndReleases) {
    Input::PressPointer({10, 20});
    Eng().Frame();
    EXPECT_TRUE(Input::GetPointerDown() && Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), (engine::Vector2{10, 20}));
    Input::MovePointer({5, 5});
    Eng().Frame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), (engine::Vector2{5, 5}));
    // No position is given; a release happens where the pointer already is.
    Input::ReleasePointer();
    Eng().Frame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
}

// Finger 7 drives the pointer for as long as it is down, and finger 8 has no part in that, even
// when it is the only one left.
TEST_F(InputTest, TouchesBeginMoveAndEndAndTheFirstIsThePrimaryPointer) {
    using engine::TouchPhase;
    Input::PressTouch(7, {10, 10});
    Eng().Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    Input::PressTouch(8, {50, 50});
    // From {10, 10} to {14, 13}, which gives the delta {4, 3} below. Finger 8 came down in the
    // same frame and reads as Began, each finger having a phase of its own.
    Input::MoveTouch(7, {14, 13});
    Eng().Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (engine::Vector2{4, 3}));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::PointerPosition(), (engine::Vector2{14, 13})) << "the first touch stays the primary pointer";
    EXPECT_FALSE(Input::GetPointerDown());
    Input::ReleaseTouch(7);
    Eng().Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_TRUE(Input::GetPointerUp());
    Eng().Frame();
    // Indices are positions in the list, not finger ids: with finger 7 gone, finger 8 moves from
    // index 1 to 0. Code that follows one finger over several frames has to compare fingerId.
    ASSERT_EQ(Input::TouchCount(), 1) << "an ended touch is gone the frame after";
    EXPECT_EQ(Input::GetTouch(0).fingerId, 8);
    EXPECT_FALSE(Input::GetPointer()) << "a second finger does not become the primary pointer";

    // Out of range: logged, a default touch.
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "GetTouch"), 1);
}

// Unlike a key, a touch has one phase at a time, so a press and release between two frames cannot
// be shown together. The release is put off: Began in the first frame, Ended in the second, gone
// in the third.
TEST_F(InputTest, ATapWithinOneFrameIsHeldForAFrameAndMultiTouchOffIgnoresOtherFingers) {
    using engine::TouchPhase;
    Input::SetMultiTouchEnabled(false);
    Input::PressTouch(1, {5, 5});
    // Ignored because finger 1 is down, so its release below has nothing to end.
    Input::PressTouch(2, {9, 9});
    Input::ReleaseTouch(1);
    Input::ReleaseTouch(2);
    Eng().Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Eng().Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Eng().Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    Input::CancelTouch(3);  // never began: nothing
    Eng().Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

// Fire1 is listed twice because the pointer and LeftControl each set it off alone.
TEST_F(InputTest, NamedButtonsReadTheirMouseButtonsAndKeys) {
    const struct {
        const char* name;
        std::function<void()> press;
    } cases[] = {
        {"Fire1", [] { Input::PressPointer({1, 1}); }},        {"Fire1", [] { Input::PressKey(KeyCode::LeftControl); }},
        {"Fire2", [] { Input::PressMouseButton(1, {1, 1}); }}, {"Jump", [] { Input::PressKey(KeyCode::Space); }},
        {"Submit", [] { Input::PressKey(KeyCode::Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the pointer held since the first case would still count as Fire1 in the
        // second, and the key would prove nothing.
        Input::Reset();
        c.press();
        Eng().Frame();
        EXPECT_TRUE(Input::GetButtonDown(c.name));
        EXPECT_TRUE(Input::GetButton(c.name));
        EXPECT_FALSE(Input::GetButton("Cancel"));
    }
    Input::ReleaseMouseButton(1);
    Eng().Frame();
    // An unknown name reads as not pressed and logs an error, so a misspelt button shows up in the
    // log instead of just never working.
    EXPECT_FALSE(Input::GetButton("NoSuchButton"));
    EXPECT_EQ(log_.Count(engine::LogType::Error, "NoSuchButton"), 1);
    Input::PressMouseButton(7, {0, 0});  // no such mouse button: ignored
    Input::Scroll({0, 1});
    // Scrolling within one frame adds up, 1 + 2 = 3, and is back at zero in the next frame, when
    // nothing was reported.
    Input::Scroll({0, 2});
    Eng().Frame();
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_EQ(Input::MouseScrollDelta(), (engine::Vector2{0, 3}));
    Eng().Frame();
    EXPECT_EQ(Input::MouseScrollDelta(), (engine::Vector2{0, 0}));
}

// Typed text is separate from key presses: A is reported as a key and "a" as text, and neither
// causes the other.
TEST_F(InputTest, TypedTextLastsAFrameAndAKeyboardClaimHidesTheKeysFromTheGame) {
    Input::PressKey(KeyCode::A);
    Input::TypeText("a");
    // One character of three UTF-8 bytes, added after the "a". The string is compared as bytes, so
    // it must not be cut inside the character.
    Input::TypeText("\xE4\xBD\xA0");  // 你
    Input::SetComposition("ni");
    Eng().Frame();
    EXPECT_EQ(Input::InputString(), "a\xE4\xBD\xA0");
    EXPECT_EQ(Input::CompositionString(), "ni");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    Input::TypeText("b");  // committing ends the composition
    Eng().Frame();
    EXPECT_EQ(Input::InputString(), "b");
    EXPECT_EQ(Input::CompositionString(), "");
    Eng().Frame();
    EXPECT_EQ(Input::InputString(), "");

    // Claimed: keys and named buttons read as nothing pressed; the events and the pointer stay.
    int field = 0, other = 0;
    Input::CaptureKeyboard(&field);
    EXPECT_TRUE(Input::HasKeyboard(&field));
    EXPECT_FALSE(Input::HasKeyboard(&other));
    // A was pressed above and never released, so without the claim both queries would be true. No
    // frame runs in between: the claim works at once.
    EXPECT_FALSE(Input::GetKey(KeyCode::A) || Input::AnyKey());
    Input::PressKey(KeyCode::Space);
    Input::PressPointer({1, 1});
    Eng().Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space) || Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::AnyKeyDown()) << "the pointer still counts";
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    // The press of Space is still listed as an event, which is how the holder of the claim can go
    // on reading keys.
    ASSERT_EQ(Input::KeyEvents().size(), 1u);
    // Two claims: both must let go; a claim given up still holds for the rest of the frame.
    Input::CaptureKeyboard(&other);
    Input::ReleaseKeyboard(&field);
    EXPECT_FALSE(Input::HasKeyboard(&field));
    EXPECT_TRUE(Input::KeyboardCaptured());
    Input::ReleaseKeyboard(&other);
    // The last claim has just been given up, yet Space still reads as not pressed. The key that
    // made a field let go is thus not also taken by the game in the same frame.
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    Eng().Frame();
    EXPECT_FALSE(Input::KeyboardCaptured());
    // Being hidden did not change the state of the key: Space was pressed under the claim, and
    // once that ends it reads as held, with no new press.
    EXPECT_TRUE(Input::GetKey(KeyCode::Space)) << "held all along";
    Input::ReleaseKeyboard(&field);  // not held: nothing happens
    Input::CaptureKeyboard(&field);
    Input::Reset();
    EXPECT_FALSE(Input::KeyboardCaptured());
}

// Names must survive the way there and back, since a key stored by name would otherwise come back
// as another one. Unknown codes become "None" and unknown names KeyCode::None, without an
// exception.
TEST(KeyNames, NamesAndCodesMatchBothWays) {
    for (KeyCode key : {KeyCode::Escape, KeyCode::A, KeyCode::Z, KeyCode::Alpha7, KeyCode::F12, KeyCode::LeftArrow,
                        KeyCode::Return, KeyCode::LeftAlt}) {
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(key)), key) << engine::KeyName(key);
    }
    EXPECT_STREQ(engine::KeyName(KeyCode::Escape), "Escape");
    EXPECT_STREQ(engine::KeyName(static_cast<KeyCode>(999)), "None");
    EXPECT_EQ(engine::KeyFromName("NoSuchKey"), KeyCode::None);
}

}  // namespace
