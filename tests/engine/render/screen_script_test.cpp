// The screen as scripts see it: the design size and whether a window shows the frame, which a
// script asks to tell a desktop run from a headless one.
#include "engine/luabind/lua_fixture.h"
#include "engine/render/screen.h"

namespace {

class ScreenScript : public testsupport::LuaTest {
protected:
    void TearDown() override {
        engine::Screen::Reset();
        LuaTest::TearDown();
    }
};

TEST_F(ScreenScript, ScriptsReadTheDesignSizeAndWhetherAWindowShowsIt) {
    engine::Screen::Reset();
    EXPECT_EQ(Eval<double>("return Screen.width * 10000 + Screen.height"), 720 * 10000 + 1280);
    EXPECT_FALSE(Eval<bool>("return Screen.hasWindow")) << "headless";

    engine::Screen::SetDesignResolution(800, 600);
    engine::Screen::SetWindowShown(true);
    EXPECT_EQ(Eval<double>("return Screen.width * 10000 + Screen.height"), 800 * 10000 + 600);
    EXPECT_TRUE(Eval<bool>("return Screen.hasWindow"));
    ExpectError("Screen.hasWindow = false", "hasWindow");
    EXPECT_TRUE(engine::Screen::HasWindow()) << "a script cannot change it";

    engine::Screen::SetWindowShown(false);
    EXPECT_FALSE(Eval<bool>("return Screen.hasWindow")) << "the window closed";
}

}  // namespace
