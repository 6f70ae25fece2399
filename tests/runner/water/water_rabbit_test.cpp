// The swimming rabbit: stroke timing and the feet, the floor and the ceiling, the fish-hit
// window, the contacts of each creature, and the suspension while the shark carries it out.
#include <gtest/gtest.h>

#include <cmath>

#include "water_fixture.h"

namespace {

using watertest::WaterTest;

// Runs the rabbit in a small water world and reads back its fields, the animator's bools and the
// scroller's speeds. A test reaches a state by tapping or by moving an object onto the rabbit,
// runs a frame so that the movement or contact takes effect, and counts further frames of 0.02 s
// for the timed parts. The setup stops the scroller and hides the shark, so a test that checks the
// shark switches it on first. The expected speeds and times depend on the exact number of frames
// run, so an extra frame shifts them.
class SwimTest : public WaterTest {
protected:
    void SetUp() override {
        BuildWorld();
        // The seabed stands still unless a test moves it: the creatures stay where they are put.
        scrollerW_->mGamePlay = false;
        sharkObj_->SetActive(false);
    }
};

TEST_F(SwimTest, StartsAtRestSinkingWithTheStrokeSpeedOfTheWornDress) {
    EXPECT_FLOAT_EQ(wRabbit_->mfVelocity, -0.7f);
    EXPECT_FLOAT_EQ(wRabbit_->mfSpeed, 2.f);  // jump factor 1.0 + 1
    EXPECT_TRUE(wRabbit_->mGamePlay);
    EXPECT_TRUE(wRabbit_->mbSuspend);
    EXPECT_TRUE(wRabbit_->mbFishMove);
    EXPECT_EQ(wRabbit_->mWaterControlScript.Get(), scrollerW_);
    EXPECT_EQ(wRabbit_->mSharkScript.Get(), shark_);
    skills_->mfRabbitJump = 1.4f;
    // Works the stroke speed out again from the skills: 1.4 + 1 gives 2.4.
    wRabbit_->updateRabbitNews();
    EXPECT_FLOAT_EQ(wRabbit_->mfSpeed, 2.4f);
}

TEST_F(SwimTest, AStrokeSlowsByATenthEachFrameSwapsTheFeetAtMinusHalfAndSettles) {
    TapFrame();
    // The stroke's frame already took its first tenth off.
    EXPECT_FLOAT_EQ(wRabbit_->mfVelocity, 2.f - 0.1f);
    EXPECT_TRUE(wRabbit_->mbSwim);
    EXPECT_TRUE(figureAnim_->GetBool("FeetMove"));
    // Replay the same 32-bit steps to find the frame where the feet swap.
    float v = 1.9f;
    int frames = 0;
    // Going from 1.9 to about -0.4 takes some 23 steps, but rounding adds up over them and can
    // move the crossing by a frame. The count is therefore worked out with the same float steps
    // instead of being written down.
    while (!(v - 0.1f <= -0.5f)) {
        v -= 0.1f;
        ++frames;
    }
    Eng().RunFrames(frames);
    EXPECT_TRUE(wRabbit_->mbSwim);
    EXPECT_FALSE(figureAnim_->GetBool("FeetSwim"));
    Eng().Frame();
    EXPECT_FALSE(wRabbit_->mbSwim);
    EXPECT_TRUE(figureAnim_->GetBool("FeetSwim"));
    EXPECT_FALSE(figureAnim_->GetBool("FeetMove"));
    Eng().Frame();
    EXPECT_FALSE(figureAnim_->GetBool("FeetSwim")) << "the swim bool lasts one frame";
    Eng().RunFrames(5);
    const float settled = wRabbit_->mfVelocity;
    // The slowing stops at the first value at or below -0.7, so the last step can overshoot by
    // less than a tenth. The exact comparison after 20 more frames shows that nothing is taken off
    // any longer.
    EXPECT_LE(settled, -0.7f);
    EXPECT_GT(settled, -0.8f);
    Eng().RunFrames(20);
    EXPECT_EQ(wRabbit_->mfVelocity, settled);
}

TEST_F(SwimTest, ATapWhileStillRisingIsIgnoredAndTheRabbitRisesByVelocityTimesFrameTime) {
    const float y0 = RabbitY();
    TapFrame();
    const float risen = RabbitY() - y0;
    // 1.9 world units per second over one 0.02 s frame, in canvas pixels.
    EXPECT_NEAR(risen, 1.9f * 0.02f / landtest::kPixel, 0.05f);
    Eng().RunFrames(5);
    const float before = wRabbit_->mfVelocity;
    // Six frames after the tap the velocity is about 1.4, still rising. An accepted second stroke
    // would read 1.9 again, while an ignored one reads 1.3.
    ASSERT_GE(before, 0.01f);
    TapFrame();
    EXPECT_FLOAT_EQ(wRabbit_->mfVelocity, before - 0.1f);
}

TEST_F(SwimTest, OnTheFloorTheRabbitRestsUntilATapAndBelowTheCeilingOnlyItStrokes) {
    // A frame's sink is 0.7 x 0.02 world units, about 5 pixels, and comes before the check.
    struct Case {
        float y;
        bool strokes;
        bool moves;  // before the tap
    } cases[] = {{-251, true, false}, {-255, true, false}, {-230, true, true},
                 {222, true, true},   {231, false, true},  {260, false, true}};
    // The starts lie on both sides of the two limits. Two frames of sinking take about 10 pixels
    // off before the tap, so 222 is tapped near 212 and strokes, while 231 is tapped near 221 and
    // does not.
    for (const Case& c : cases) {
        // The case before may have left the rabbit in mid-stroke, so each one starts over before
        // the rabbit is placed.
        wRabbit_->initialise();
        SetRabbitY(c.y);
        Eng().Frame();  // the position check runs once
        const float y1 = RabbitY();
        Eng().Frame();
        EXPECT_EQ(RabbitY() != y1, c.moves) << c.y;
        const float y2 = RabbitY();
        TapFrame();
        // A fresh stroke reads about 1.9 after its first frame and a sinking rabbit about -0.7, so
        // 1 separates the two clearly.
        EXPECT_EQ(wRabbit_->mfVelocity > 1.f, c.strokes) << c.y;
        if (c.strokes) EXPECT_GT(RabbitY(), y2) << c.y << ": the stroke moves the rabbit up at once";
    }
}

TEST_F(SwimTest, AFishHitSlowsTheSeabedForSixTenthsAndIgnoresFishUntilThen) {
    engine::SceneObject* group = scrollerW_->FishSub[0].Get();
    engine::SceneObject* fish = group->FindChild("Fish/fish");
    fish->GetTransform()->SetPosition(wRabbitObj_->GetTransform()->Position());
    Eng().Frame();
    EXPECT_FALSE(wRabbit_->mbFishMove);
    EXPECT_EQ(fish->GetTransform()->Parent(), wRabbit_->mSceneTran.Get()) << "the fish scrolls with the sand";
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 0.9f);
    // The fish speed follows the seabed speed: 0.6 - 1 + 0.9 = 0.5.
    EXPECT_FLOAT_EQ(scrollerW_->mfFishSpeed, 0.6f - 1.f + 0.9f);
    EXPECT_FLOAT_EQ(shakeAnim_->Speed(), 1.f);
    // A second fish inside the window changes nothing.
    engine::SceneObject* second = TouchRabbit("Fish", fishPanel_);
    Eng().Frame();
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 0.9f);
    // Put away before the window closes, so that it is not there to touch the rabbit once fish
    // count again.
    second->SetActive(false);
    Eng().RunFrames(27);  // 0.58 s after the hit
    EXPECT_FALSE(wRabbit_->mbFishMove);
    Eng().RunFrames(3);
    EXPECT_TRUE(wRabbit_->mbFishMove);
    EXPECT_EQ(fish->GetTransform()->Parent(), group->FindChild("Fish")->GetTransform());
    EXPECT_TRUE(scrollerW_->mbSpeed);
    EXPECT_FLOAT_EQ(shakeAnim_->Speed(), 0.f);
}

TEST_F(SwimTest, AnAlgaReenablesFishContactsAtOnceAndHoldsTheRabbitForOnePointTwoSeconds) {
    sharkObj_->SetActive(true);
    shark_->mSharkSpeed = 0;
    // Set as if a fish had just hit, so that the alga's contact has something to undo.
    wRabbit_->mbFishMove = false;
    auto* alga = Creature<AlgaScript>("alga", "Alga", Make("AlgaGroup", fishPanel_), {});
    watertest::Machine(alga->Owner(), {"Catch"});
    alga->Awake();  // five levels up is the water root
    ASSERT_EQ(alga->mWaterMove.Get(), scrollerW_);
    alga->Owner()->GetTransform()->SetPosition(wRabbitObj_->GetTransform()->Position());
    Eng().Frame();
    EXPECT_TRUE(wRabbit_->mbFishMove);
    EXPECT_FALSE(shark_->mbAlga);
    EXPECT_FLOAT_EQ(shark_->mSharkSpeed, shark_->mfGrade)
        << "set by the contact, decayed by the shark only in the middle zone";
    EXPECT_FALSE(wRabbitObj_->ActiveSelf());
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 0.f);
    // Not the sum used for a fish hit, which at speed 0 would give 0.6 - 1 + 0 = -0.4.
    EXPECT_FLOAT_EQ(scrollerW_->mfFishSpeed, -0.6f);
    // The hold of 1.2 s is 60 frames: after 59 the rabbit is still hidden, and two more take it
    // past the end.
    Eng().RunFrames(59);
    EXPECT_FALSE(wRabbitObj_->ActiveSelf());
    Eng().RunFrames(2);
    EXPECT_TRUE(wRabbitObj_->ActiveSelf());
    EXPECT_TRUE(shark_->mbAlga);
    EXPECT_TRUE(scrollerW_->mbSpeed);
}

TEST_F(SwimTest, WhileSuspendedOnlyWaterCountsAndItThrowsTheRabbitToLandOnce) {
    sharkObj_->SetActive(true);
    // The flag reads the other way round from its name: mbSuspend is false while the rabbit is
    // suspended and true when contacts count again.
    wRabbit_->SuspendCollider();
    const float speed = scrollerW_->mSpeed;
    for (const char* tag : {"Fish", "Radish", "Alga", "Octopus", "Tortoise"}) {
        engine::SceneObject* o = TouchRabbit(tag, fishPanel_);
        Eng().Frame();
        // The tag of a contact is not even recorded while suspended, so a null here means the
        // contact was dropped before any creature's own handling.
        EXPECT_EQ(wRabbit_->msTag.Get(), nullptr) << tag;
        o->SetActive(false);
    }
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, speed);
    EXPECT_TRUE(wRabbit_->mbFishMove == false && wRabbit_->mGamePlay == false);
    // Hidden first, so that finding it active afterwards proves the water contact brought it back.
    rabbitObj_->SetActive(false);
    TouchRabbit("Water");
    Eng().Frame();
    EXPECT_TRUE(wRabbit_->mbSuspend);
    EXPECT_TRUE(rabbitObj_->ActiveSelf()) << "the land rabbit is back";
    EXPECT_FALSE(wRabbitObj_->ActiveSelf());
    // The shark closes the section a second later.
    Eng().RunFrames(51);
    EXPECT_FALSE(water_->ActiveSelf());
    EXPECT_TRUE(wRabbit_->mGamePlay);
    EXPECT_TRUE(wRabbit_->mbFishMove);
}

TEST_F(SwimTest, RadishOctopusAndTortoiseContactsReachTheirCreatures) {
    engine::SceneObject* group = scrollerW_->FishSub[0].Get();
    engine::SceneObject* radish = group->FindChild("Radish/radish");
    radish->GetTransform()->SetPosition(wRabbitObj_->GetTransform()->Position());
    Eng().Frame();
    EXPECT_FALSE(radish->GetComponent<Radish>()->mbFirst) << "the radish flies to the counter";
    // Each creature is put away before the next is placed, so that one contact at a time is
    // measured.
    radish->SetActive(false);

    auto* octopus = Creature<OctopusScript>("octopus", "Octopus", fishPanel_, {});
    watertest::Machine(octopus->Owner(), {}, {"Inkjet"});
    octopus->Awake();
    octopus->Owner()->GetTransform()->SetPosition(wRabbitObj_->GetTransform()->Position());
    // Switched on by hand, because the octopus contact is expected to switch it off.
    figureAnim_->SetBool("FeetMove", true);
    Eng().Frame();
    EXPECT_FALSE(figureAnim_->GetBool("FeetMove"));
    EXPECT_FLOAT_EQ(octopus->mOctSpeed, -0.6f);
    EXPECT_TRUE(octopus->anim->GetBool("Inkjet"));
    octopus->Owner()->SetActive(false);

    carrier_->SetActive(true);
    tortoiseObj_->GetTransform()->SetPosition(wRabbitObj_->GetTransform()->Position());
    Eng().Frame();
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, tortoise_->SwimSpeed);
    EXPECT_FALSE(tortoise_->mgRabbit->ActiveSelf());
}

}  // namespace
