#include "engine/input/input.h"

#include <gtest/gtest.h>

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

TEST_F(InputTest, ATapWithinOneFrameIsBothDownAndUpWithItsEventsInOrder) {
    Input::PressKey(KeyCode::A);
    Input::PressKey(KeyCode::F2);
    Input::ReleaseKey(KeyCode::A);
    Eng().Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A) && Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    const auto events = Input::KeyEvents();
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
    Input::ReleasePointer();
    Eng().Frame();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
}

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
