// The water and sky sections as the scripts see them: the scroller's speed operations and the
// shark's through the run controller, a section component added by name, and misuse raising
// errors that name the member.
#include <gtest/gtest.h>

#include "support/lua_chunks.h"
#include "water_fixture.h"

namespace {

class WaterLuaTest : public watertest::WaterTest, protected testsupport::LuaChunks {
protected:
    WaterLuaTest() { BuildWorld(); }
};

TEST_F(WaterLuaTest, ScriptsReachTheWaterSectionThroughTheRunController) {
    EXPECT_NEAR(
        Eval<double>("local w = GamePlayControl.This.mWaterOver w:SpeedReduction(0.5) return w.mSpeed + w.mfFishSpeed"),
        0.5 + 0.1, 1e-5);
    EXPECT_FALSE(scrollerW_->mbSpeed);
    EXPECT_TRUE(Eval<bool>("local w = GamePlayControl.This.mWaterOver w:recoverSpeed() return w.mbSpeed"));
    EXPECT_NEAR(Eval<double>("local s = GamePlayControl.This.mWaterOver.mgShark s:SharkSpeedUp() return s.mSharkSpeed"),
                0.4, 1e-6);
    EXPECT_FALSE(Eval<bool>("local r = GamePlayControl.This.mwRabbit r:SuspendCollider() return r.mbSuspend"));
    lua_.DoString("GamePlayControl.This.mwRabbit:recoverRabbit()");
    EXPECT_TRUE(wRabbit_->mbSuspend);
    EXPECT_EQ(Eval<int>("local d = SceneObject.New('Extra'):AddComponent(ControlCollideW) return d.waterTran.x"), -100);
}

TEST_F(WaterLuaTest, MisuseRaisesAnErrorNamingTheMember) {
    EXPECT_NE(ErrorOf("GamePlayControl.This.mWaterOver:SpeedReduction('fast')").find("SpeedReduction"),
              std::string::npos);
    EXPECT_NE(ErrorOf("GamePlayControl.This.mWaterOver.mgShark = nil").find("mgShark"), std::string::npos);
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.f);
}

}  // namespace
