// The land-to-water hand-over through the land rabbit's body collider, and the timed creatures:
// the octopus's ink under the ramp, the tortoise ride and its carrier's exit.
#include <gtest/gtest.h>

#include "runner/land/rabbit_sensors.h"
#include "water_fixture.h"

namespace {

using watertest::WaterTest;

// Starts on land: the water section and its rabbit are hidden, and the door is wired but inactive.
// Each test activates it when its own preparations are done.
class WaterDoorTest : public WaterTest {
protected:
    void SetUp() override {
        BuildWorld();
        BuildDistance(play_->GetTransform());
        water_->SetActive(false);
        wRabbitObj_->SetActive(false);
        Eng().RunFrames(10);  // the rabbit settles on the ground
        door_ = Make("WaterDoor", play_);
        door_->SetTag("waterDoor");
        // The door stays inactive while its fields are filled in, so its activation finds all of
        // them set.
        door_->SetActive(false);
        control_ = door_->AddComponent<ControlCollideW>();
        control_->anim = sceneAnim_;
        control_->landObj = landRoot_;
        control_->waterObj = water_;
        control_->rabObj = rabbitObj_;
        control_->waterRabbit = wRabbitObj_->GetTransform();
        // The swimming rabbit must end up below this object, whatever its parent was before.
        control_->partobj = shake_;
    }
    engine::SceneObject* door_ = nullptr;
    ControlCollideW* control_ = nullptr;
};

// Follows one hand-over frame by frame: the swap of the rabbits happens at the contact, the state
// machine reaches its water state a frame later, and the land disappears after half a second.
TEST_F(WaterDoorTest, TheRabbitsBodyAtTheDoorSwapsTheLandForTheWaterAndTheDistanceForTheWaterTrack) {
    // Switched off so that the check after the contact proves the hand-over enables it.
    sceneAnim_->SetEnabled(false);
    // The rabbit is taken away from its usual parent and place, as a bite leaves it, so the checks
    // below see the door put both right.
    wRabbitObj_->GetTransform()->SetParent(play_->GetTransform(), true);
    wRabbitObj_->GetTransform()->SetLocalPosition({300, 300, 0});
    door_->SetActive(true);
    EXPECT_EQ(control_->mRoleScript.Get(), distance_);
    // A solid door in the rabbit's way.
    door_->GetTransform()->SetPosition(rabbitObj_->FindChild("RabbitCollider")->GetTransform()->Position());
    Box<engine::BoxCollider2D>(door_, {100, 200}, false);
    Eng().Frame();
    ASSERT_EQ(control_->Changes(), 1);
    EXPECT_TRUE(sceneAnim_->Enabled());
    EXPECT_EQ(wRabbitObj_->Parent(), shake_);
    EXPECT_FLOAT_EQ(wRabbitObj_->GetTransform()->LocalPosition().x, -100.f);
    EXPECT_NEAR(wRabbitObj_->GetTransform()->LocalPosition().y, -45.f, 6.f) << "then it swims one frame";
    EXPECT_TRUE(wRabbitObj_->ActiveSelf());
    EXPECT_TRUE(water_->ActiveSelf());
    EXPECT_FALSE(rabbitObj_->ActiveSelf());
    EXPECT_FALSE(distance_->mbDistance);
    EXPECT_TRUE(radish_->mbWater) << "the spin button stays away while swimming";
    Eng().Frame();
    EXPECT_TRUE(watertest::InState(sceneAnim_, "Water"));
    // With the frame above, 23 frames or 0.46 s have passed since the door and the land is still
    // there. Three more make 0.52 s.
    Eng().RunFrames(22);
    EXPECT_TRUE(landRoot_->ActiveSelf());
    Eng().RunFrames(3);
    EXPECT_FALSE(landRoot_->ActiveSelf()) << "the land goes half a second after the door";
}

// The fixture has already shown the water section once with the earlier skill values. The new
// figures can therefore appear only if GetChange makes the rabbit, the shark and the tortoise read
// the skills again.
TEST_F(WaterDoorTest, EachEntryReadsTheUpgradesAfresh) {
    door_->SetActive(true);
    skills_->mfRabbitJump = 1.3f;
    skills_->mfsharkSpeed = 0.2f;
    skills_->mfOneLifeTime = 2.5f;
    control_->GetChange();
    EXPECT_FLOAT_EQ(wRabbit_->mfSpeed, 2.3f);
    EXPECT_FLOAT_EQ(shark_->mfSpeed, 0.2f);
    EXPECT_FLOAT_EQ(tortoise_->SwimTime, 7.5f);
}

// With the shark gone and the layers and the rabbit halted, the speeds change only through the
// creature under test and the ramp.
class CreatureTimingTest : public WaterTest {
protected:
    void SetUp() override {
        BuildWorld();
        sharkObj_->SetActive(false);
        scrollerW_->mGamePlay = false;
        wRabbit_->mGamePlay = false;
    }
};

// The same ink is run with the ramp off and then on. It slows the seabed from 1.1 to 0.5 after
// half a second: frame 24 is still before it, frame 26 after it.
TEST_F(CreatureTimingTest, InkSlowsTheSeabedAfterHalfASecondWhichTheRampUndoesUnlessItWasOff) {
    auto* octopus = Creature<OctopusScript>("octopus", "Octopus", fishPanel_, {});
    watertest::Machine(octopus->Owner(), {}, {"Inkjet"});
    // Called by hand because the state machine was added after the component, and the octopus
    // needs it in its anim field.
    octopus->Awake();
    for (bool ramp : {false, true}) {
        scrollerW_->mSpeed = 1.1f;
        scrollerW_->mfFishSpeed = 0.6f;
        scrollerW_->mbSpeed = ramp;
        octopus->PlayOctAnim();
        Eng().RunFrames(24);
        EXPECT_TRUE(octopus->anim->GetBool("Inkjet"));
        EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.1f);
        Eng().RunFrames(2);
        EXPECT_FALSE(octopus->anim->GetBool("Inkjet"));
        EXPECT_FLOAT_EQ(octopus->mOctSpeed, 0.1f);
        // Ten frames are enough for the ramp, which needs six steps of a tenth from 0.5 back to
        // 1.1.
        Eng().RunFrames(10);
        if (ramp) EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.1f) << "undone within a few steps";
        else EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 0.5f) << "stays while the ramp is off";
        // The ink starts at about frame 25 and lasts 150 frames, so it ends near frame 175; this
        // wait reaches frame 186. The recovery turns the ramp on even in the pass that began
        // without it.
        Eng().RunFrames(150);  // the 3 s of ink end with a recovery
        EXPECT_TRUE(scrollerW_->mbSpeed);
        Eng().RunFrames(10);
        EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.1f);
    }
}

// Two clocks run one after the other: the ride of SwimTime, 6 s or 300 frames, and then the
// carrier's two seconds, 100 frames. Each is checked just before and just after its end.
TEST_F(CreatureTimingTest, ARideRacesTheSeabedForSwimTimeThenTheCarrierLeavesAndIsHiddenTwoSecondsLater) {
    carrier_->SetActive(true);
    tortoise_->updateTortoiseNews();
    EXPECT_FLOAT_EQ(tortoise_->SwimTime, 6.f);
    EXPECT_FLOAT_EQ(tortoise_->SwimSpeed, 6.2f);
    // Before the ride the rider's sprite is off and the animation stands still. RushAnim shows the
    // rider and hides the swimming figure, so only one rabbit is seen at a time.
    EXPECT_FALSE(tortoise_->mSprite->Enabled());
    EXPECT_FLOAT_EQ(torsAnim_->Speed(), 0.f);
    scrollerW_->mSpeed = 1.1f;
    tortoise_->RushAnim();
    EXPECT_TRUE(tortoise_->mSprite->Enabled());
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 6.2f);
    EXPECT_FLOAT_EQ(scrollerW_->mfTorSpeed, 0.f);
    EXPECT_FALSE(tortoise_->mgRabbit->ActiveSelf());
    EXPECT_FLOAT_EQ(torsAnim_->Speed(), 1.f);
    // 299 frames are 5.98 s, still riding; two more make 6.02 s, and the figure is back with the
    // ramp on.
    Eng().RunFrames(299);
    EXPECT_FALSE(tortoise_->mgRabbit->ActiveSelf());
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 6.2f);
    Eng().RunFrames(2);
    EXPECT_TRUE(tortoise_->mgRabbit->ActiveSelf());
    EXPECT_FALSE(tortoise_->mSprite->Enabled());
    EXPECT_FLOAT_EQ(torsAnim_->Speed(), 0.f);
    EXPECT_FLOAT_EQ(scrollerW_->mfTorSpeed, 2.f);
    EXPECT_TRUE(scrollerW_->mbSpeed);
    // This reaches frame 398, about 98 after the end of the ride and short of the carrier's 100.
    // Four more frames pass it.
    Eng().RunFrames(97);
    EXPECT_TRUE(carrier_->ActiveSelf());
    Eng().RunFrames(4);
    EXPECT_FALSE(carrier_->ActiveSelf());
}

}  // namespace
