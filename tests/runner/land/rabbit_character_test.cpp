// The land rabbit on the simulated clock: jump force and the "Jump" flag, the glide's drag,
// soft and hard landings, the spin, the panda ride and the three deaths.
#include <gtest/gtest.h>

#include "land_fixture.h"

namespace {

using landtest::kPixel;
using landtest::LandTest;

using RabbitTest = LandTest;

// Must equal the simulated step and the gravity that the fixture sets, or the expected speeds
// below no longer fit.
constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;

TEST_F(RabbitTest, ATapJumpsInTheSameFrameWithTheJumpForceAndJumpHoldsUntilTheFall) {
    BuildRunner();
    ASSERT_TRUE(rabbit_->mbGround);
    EXPECT_NEAR(rabbit_->mv2Force.y, 180.f, 1e-4f);
    Tap();
    Eng().Frame();
    Release();
    // The request and the take-off both happen in that frame (the late step).
    EXPECT_TRUE(anim_->GetBool("Jump"));
    EXPECT_FALSE(rabbit_->mbJumpSwitch);
    EXPECT_TRUE(rabbit_->mbJump);
    // In the air the solid body collider is off and the trip sensor on; the landing switches the
    // body collider back.
    EXPECT_TRUE(rabbitObj_->FindChild("DieCollider")->ActiveSelf());
    EXPECT_FALSE(rabbitObj_->FindChild("RabbitCollider")->ActiveSelf());
    // The jump force takes effect in the physics step of the next frame, so the speed is read only
    // after this one: 3.6 - 0.196 = 3.404.
    Eng().Frame();
    // One 0.02 s step of 180 on mass 1: 3.6 units/s, less that step's gravity.
    EXPECT_NEAR(body_->Velocity().y, 180.f * kStep - kG * kStep, 1e-3f);
    int frames = 0;
    // The limit of 100 frames keeps a jump that does not turn into a fall from hanging the test.
    while (!rabbit_->mbDrop && frames < 100) {
        EXPECT_TRUE(anim_->GetBool("Jump")) << "frame " << frames;
        Eng().Frame();
        ++frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_FALSE(anim_->GetBool("Jump"));
    // Rise time v / g is about 0.35 s: a third of the screen's height is about 0.6 units.
    Eng().RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 200);
    // At 3.4 units/s the jump rises about 3.4 * 3.4 / 19.62 = 0.59 units, less than the 0.8 that
    // make a landing hard, so it ends in Run1.
    EXPECT_TRUE(anim_->GetBool("Run1"));
    EXPECT_FALSE(rabbit_->mbJump);
}

TEST_F(RabbitTest, HoldingTheButtonInAFallGlidesAtAboutOneUnitPerSecondAndReleaseRemeasuresTheFall) {
    BuildRunner();
    rabbitObj_->GetTransform()->SetLocalPosition({-100, 500, 0});
    // The control key stands in for a held pointer: held during a fall, it starts the glide.
    engine::Input::PressKey(engine::KeyCode::LeftControl);
    Eng().RunFrames(60);
    EXPECT_TRUE(rabbit_->mbSan);
    EXPECT_FLOAT_EQ(body_->Drag(), 10.f);
    EXPECT_FLOAT_EQ(anim_->GetFloat("DropGlide"), 1.f);
    // At a steady speed the drag balances gravity, so the rabbit sinks at 9.81 / 10 = 0.98
    // units/s. The 60 frames give it time to get there.
    EXPECT_NEAR(body_->Velocity().y, -kG / 10.f, 0.03f);
    const float released = WorldY();
    engine::Input::ReleaseKey(engine::KeyCode::LeftControl);
    Eng().Frame();
    EXPECT_FALSE(rabbit_->mbSan);
    EXPECT_FLOAT_EQ(body_->Drag(), 0.f);
    // The height of the fall is measured anew from the release, so the part that was glided does
    // not count towards a hard landing.
    EXPECT_NEAR(rabbit_->mfHeight, released, 0.05f);
    Eng().RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 300);
    // From the release (about 1.9 units above the ground) the fall is hard.
    EXPECT_TRUE(anim_->GetBool("Run2"));
}

TEST_F(RabbitTest, AFallWithoutAJumpStartsTheFlyPoseAndTheLandingIsHardPastPointEightUnits) {
    // The heights 0.75 and 0.85 lie just either side of the 0.8 limit. In pixels 0.85 is 306,
    // which puts the rabbit at y -200 + 306 = 106.
    struct Case {
        float height;  // pixels above the resting place
        bool hard;
    } cases[] = {{0.5f / kPixel, false}, {0.75f / kPixel, false}, {0.85f / kPixel, true}, {1.5f / kPixel, true}};
    BuildRunner();
    for (const Case& c : cases) {
        // Clears the pose flags and the height of the previous case, which would otherwise show in
        // the checks of this one.
        rabbit_->initialise();
        Eng().RunFrames(5);
        rabbitObj_->GetTransform()->SetLocalPosition({-100, -200 + c.height, 0});
        body_->SetVelocity({0, 0});
        // Two frames: the move is taken as a rise first, then the fall begins.
        Eng().RunUntil([&] { return rabbit_->mbDrop; }, 20);
        EXPECT_TRUE(anim_->GetBool("Fly")) << c.height;
        EXPECT_FALSE(rabbitObj_->FindChild("RabbitCollider")->ActiveSelf());
        // mfHeight is 0 unless a fall is being measured: it is set when the fall begins and
        // cleared by the landing.
        EXPECT_NE(rabbit_->mfHeight, 0.f);
        ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 300)) << c.height;
        EXPECT_EQ(anim_->GetBool("Run2"), c.hard) << c.height;
        EXPECT_EQ(anim_->GetBool("Run1"), !c.hard) << c.height;
        EXPECT_EQ(rabbit_->mfHeight, 0.f);
        EXPECT_TRUE(rabbitObj_->FindChild("RabbitCollider")->ActiveSelf());
    }
}

TEST_F(RabbitTest, AnArmedSpinJumpsSinksWithDragFiftyAndEndsWithTheBurst) {
    BuildRunner();
    const float speed = scroller_->mfSpeed;
    // Not armed: holding over the button does nothing special (the tap still jumps).
    engine::Input::PressPointer({1200, 80});
    Eng().Frame();
    EXPECT_FALSE(rabbit_->mbRotate);
    EXPECT_TRUE(rabbit_->mbJump);
    Release();
    Eng().RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 200);
    Eng().RunFrames(5);

    // Twelve radishes are enough to arm the spin and show the button. Using it resets the count to
    // 0 and hides the button again.
    for (int i = 0; i < 12; ++i) radish_->AddRadish();
    EXPECT_TRUE(rabbit_->mbRotateSwitch);
    EXPECT_TRUE(button_->ActiveSelf());
    engine::Input::PressPointer({1200, 80});
    Eng().Frame();
    Release();
    EXPECT_TRUE(rabbit_->mbRotate);
    EXPECT_FALSE(rabbit_->mbRotateSwitch);
    EXPECT_TRUE(rabbit_->mbRotateJump);
    EXPECT_EQ(radish_->miRadish, 0);
    EXPECT_FALSE(button_->ActiveSelf());
    Eng().Frame();
    // A spin's jump is weaker than a normal one, 85 in place of 180: 1.7 - 0.196 = 1.504 units/s.
    EXPECT_NEAR(body_->Velocity().y, 85.f * kStep - kG * kStep, 1e-3f);
    // The burst starts later than the jump, so the test waits for it. Drag 50 and the scroll speed
    // 6 belong to this phase.
    ASSERT_TRUE(Eng().RunUntil([&] { return scroller_->mbSpeedUp; }, 100));
    EXPECT_FLOAT_EQ(body_->Drag(), 50.f);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, 6.f);
    EXPECT_TRUE(rabbitObj_->FindChild("RotateCollider")->ActiveSelf());
    ASSERT_TRUE(Eng().RunUntil([&] { return !rabbit_->mbRotate; }, 100));
    EXPECT_FALSE(rabbitObj_->FindChild("RotateCollider")->ActiveSelf());
    EXPECT_FLOAT_EQ(body_->Drag(), 0.f);
    EXPECT_TRUE(anim_->GetBool("Rotate_Fly"));
    // 60 frames are 1.2 s, which leaves the burst time to finish and hand back the speed noted at
    // the start.
    Eng().RunFrames(60);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, speed);
    EXPECT_FALSE(scroller_->mbSpeedUp);
}

TEST_F(RabbitTest, NoJumpWhileRidingThePandaAndOneAfterTheDropOff) {
    BuildRunner();
    engine::SceneObject* piece = Make("Piece", play_);
    engine::SceneObject* panda = Make("Panda", piece, {300, -150, 0});
    // The panda is hidden and hangs from the rabbit during the ride, and the scroll speed drops to
    // 0.7.
    rabbit_->startPanda(panda->GetTransform());
    EXPECT_FALSE(panda->ActiveSelf());
    EXPECT_EQ(panda->GetTransform()->Parent(), rabbitObj_->GetTransform());
    EXPECT_NEAR(scroller_->mfSpeed, 0.7f, 1e-5f);
    Tap();
    Eng().Frame();
    Release();
    EXPECT_FALSE(rabbit_->mbJump);
    // With the frame of the tap this makes 56 frames, or 1.12 s, after which the ride is over. The
    // panda is back under its piece and visible, and the speed is 1 again.
    Eng().RunFrames(55);
    EXPECT_FALSE(rabbit_->mbPanda);
    EXPECT_TRUE(panda->ActiveSelf());
    EXPECT_EQ(panda->GetTransform()->Parent(), piece->GetTransform());
    EXPECT_FLOAT_EQ(panda->GetTransform()->LocalPosition().y, -203.f);
    EXPECT_NEAR(scroller_->mfSpeed, 1.f, 1e-5f);
    Tap();
    Eng().Frame();
    Release();
    EXPECT_TRUE(rabbit_->mbJump);
    // Within these 2.2 s the panda returns to its starting x of 300, so its piece can be used
    // again.
    Eng().RunFrames(110);
    EXPECT_FLOAT_EQ(panda->GetTransform()->LocalPosition().x, 300.f);
}

TEST_F(RabbitTest, ObstacleAndChaserDeathsEndTheRunOnceAndStopTheRabbitOnTheGround) {
    // Pointers to the two death methods let both go through the same steps; only the number
    // reported differs.
    struct Case {
        const char* name;
        void (RabbitCharacter::*death)();
        const char* die;
    } cases[] = {{"obstacle", &RabbitCharacter::RabbitDeath2, "setDieNumber 2"},
                 {"chaser", &RabbitCharacter::RabbitDeath3, "setDieNumber 1"}};
    BuildRunner();
    for (const Case& c : cases) {
        uiLog_.calls.clear();
        game_->renewGame();
        // renewGame logs a call of its own, so the log is cleared again to leave only what the
        // death sends.
        uiLog_.calls.clear();
        Eng().RunFrames(5);
        (rabbit_->*c.death)();
        (rabbit_->*c.death)();
        // The death was called twice, but just one pair of calls may arrive.
        EXPECT_EQ(uiLog_.calls, (std::vector<std::string>{"reliveRabbit", c.die})) << c.name;
        EXPECT_FALSE(game_->mbDie);
        // The state machine and the switching off of the rabbit need a frame to take effect.
        Eng().Frame();
        EXPECT_FALSE(rabbit_->Enabled()) << c.name;
        EXPECT_EQ(anim_->GetCurrentAnimatorStateInfo(0).name, "Die02") << c.name;
    }
    // Continue: the controller comes back, revived at (-200, -100) with its latches set again.
    game_->startSceneRun();
    EXPECT_TRUE(rabbit_->Enabled());
    EXPECT_FALSE(rabbit_->mbDieTag);
    EXPECT_FLOAT_EQ(rabbitObj_->GetTransform()->LocalPosition().x, -200.f);
    EXPECT_FLOAT_EQ(rabbitObj_->GetTransform()->LocalPosition().y, -100.f);
    EXPECT_TRUE(game_->mbDie);
}

TEST_F(RabbitTest, ATripEndsTheRunOnlyOnTheLandingFrame) {
    BuildRunner();
    Tap();
    Eng().Frame();
    Release();
    // Three frames put the rabbit in mid-jump, so the trip happens in the air and its end has to
    // wait for the ground.
    Eng().RunFrames(3);
    rabbit_->RabbitDeath1();
    // The trip sensor goes off at once, so the same obstacle cannot trip the rabbit again on the
    // way down.
    EXPECT_FALSE(rabbitObj_->FindChild("DieCollider")->ActiveSelf());
    Eng().RunFrames(5);
    EXPECT_TRUE(uiLog_.calls.empty());
    EXPECT_TRUE(rabbit_->mbRotate);  // the fall-down has started
    ASSERT_TRUE(Eng().RunUntil([&] { return !uiLog_.calls.empty(); }, 300));
    // The report comes only with the landing and carries the same number as an obstacle death. The
    // figure is lowered to -30 in the same step.
    EXPECT_EQ(uiLog_.calls, (std::vector<std::string>{"reliveRabbit", "setDieNumber 2"}));
    EXPECT_FLOAT_EQ(anim_->GetFloat("DieAct"), 1.f);
    EXPECT_FLOAT_EQ(rabbitObj_->FindChild("Rabbit")->GetTransform()->LocalPosition().y, -30.f);
}

TEST_F(RabbitTest, TheSensorsTurnContactsIntoCalls) {
    BuildRunner();
    // The chaser's touch on the pickup sensor kills; water kills once.
    engine::SceneObject* chaser = Make("a_hua", play_, {-100, -200, 0});
    chaser->SetTag("A_Hua");
    // The box lies on the rabbit's own position, so it overlaps the pickup sensor from the start
    // and needs no movement to touch it.
    Box<engine::BoxCollider2D>(chaser, {40, 40}, true);
    Eng().RunFrames(2);
    EXPECT_EQ(uiLog_.calls, (std::vector<std::string>{"reliveRabbit", "setDieNumber 1"}));
    // Removed before the run resumes, so the chaser cannot touch the revived rabbit.
    engine::DestroyImmediate(chaser);
    game_->startSceneRun();
    // For this sensor true means that it can still report a death; resuming the run arms it again.
    EXPECT_TRUE(rabbit_->mRadishCollider->mbDie);
    // Entering the water clears mbDie and sets mbWater, so a second touch finds the sensor spent
    // until initialiseDie restores both.
    rabbit_->mRadishCollider->RunwayToWater();
    EXPECT_FALSE(rabbit_->mRadishCollider->mbDie);
    EXPECT_TRUE(rabbit_->mRadishCollider->mbWater);
    rabbit_->mRadishCollider->initialiseDie();
    EXPECT_TRUE(rabbit_->mRadishCollider->mbDie);
    EXPECT_FALSE(rabbit_->mRadishCollider->mbWater);
}

}  // namespace
