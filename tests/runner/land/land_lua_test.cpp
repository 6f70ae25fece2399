// The land section as the scripts see it: the static links, the run's entry points, the
// progress record and values, and misuse raising errors that name the member.
#include <gtest/gtest.h>

#include "land_fixture.h"
#include "support/lua_chunks.h"

namespace {

// The base order matters: LandTest is constructed first and destroyed last, so the engine is there
// for the whole life of the Lua side. LuaChunks brings lua_, Eval and ErrorOf.
class LandLuaTest : public landtest::LandTest, protected testsupport::LuaChunks {
protected:
    LandLuaTest() { BuildRunner(); }
};

TEST_F(LandLuaTest, ScriptsReachTheRunAndTheProgress) {
    // Weighting the second entry by ten lets one number check both: 1 + 1 * 10 = 11.
    EXPECT_EQ(Eval<double>("local p = SkillsToControl.This:GetRabbitParameter() return p[1] + p[2] * 10"), 11.0);
    EXPECT_EQ(Eval<int>("return SkillsToControl.This:GetRabbitRolenews().miLife"), 99);
    EXPECT_EQ(
        Eval<int>("SkillsToControl.This:AddGradeButterfly() return SkillsToControl.This.mRabbitRoleNews.meButter"), 1);
    EXPECT_EQ(Eval<int>("return GradeButterfly.THREE + Granule.WALL"), 4);
    EXPECT_TRUE(Eval<bool>("return UIControl.This.mRadish == GamePlayControl.This.mRadish"));
    EXPECT_EQ(Eval<int>("UIControl.This.mRadish:AddRadish() return UIControl.This.mRadish:GetRadish()"), 1);
    lua_.DoString("GamePlayControl.This:shutSceneRun(2)");
    // Ending a run reports reliveRabbit first and the number after it. It also clears mbDie, which
    // is true while a run is on and is set again by renewGame.
    EXPECT_EQ(uiLog_.calls, (std::vector<std::string>{"reliveRabbit", "setDieNumber 2"}));
    EXPECT_FALSE(Eval<bool>("return GamePlayControl.This.mbDie"));
    lua_.DoString("GamePlayControl.This:renewGame()");
    EXPECT_TRUE(game_->mbDie);
    EXPECT_NEAR(Eval<double>("return GamePlayControl.This.mRabbit.mv2Force.y"), 180.0, 1e-4);
}

TEST_F(LandLuaTest, MisuseRaisesAnErrorNamingTheMember) {
    EXPECT_NE(ErrorOf("SkillsToControl.This.miLife = 3").find("miLife"), std::string::npos);
    EXPECT_NE(ErrorOf("GamePlayControl.This:shutSceneRun('two')").find("shutSceneRun"), std::string::npos);
    EXPECT_NE(ErrorOf("UIControl.This.mDistance = 5").find("mDistance"), std::string::npos);
    // The refused write must not have changed the value.
    EXPECT_EQ(skills_->GetLife(), 99);
}

TEST_F(LandLuaTest, AScriptMadeEndScreenFollowsTheRunAndItsButtons) {
    // panel, again and screen are Lua globals on purpose: later chunks still use them, whereas the
    // local go ends with this chunk.
    lua_.DoString(R"(
        local go = SceneObject.New('end')
        panel = SceneObject.New('panel', go)
        again = SceneObject.New('again', panel):AddComponent('Button')
        screen = go:AddComponent('RunnerDeathScreen')
        screen.panel = panel
        screen.renew = again
        screen.revive = nil
    )");
    EXPECT_FALSE(Eval<bool>("return screen.shown"));
    game_->shutSceneRun(1);
    EXPECT_TRUE(Eval<bool>("return screen.shown"));
    // A button set after the screen was made is the one it listens to.
    EXPECT_TRUE(Eval<bool>("return again:Press() and screen.renew == again and screen.revive == nil"));
    // One press hides the screen and starts a new run, so renewGame is the last call logged.
    EXPECT_FALSE(Eval<bool>("return screen.shown"));
    EXPECT_TRUE(game_->mbDie);
    EXPECT_EQ(uiLog_.calls.back(), "renewGame");
    game_->shutSceneRun(2);
    // With no revive button set, the method is called directly. It hides the screen and lets the
    // run go on.
    lua_.DoString("screen:Revive()");
    EXPECT_FALSE(Eval<bool>("return screen.shown"));
    EXPECT_TRUE(game_->mbDie);
    EXPECT_NE(ErrorOf("screen.shown = true").find("shown"), std::string::npos);
}

}  // namespace
