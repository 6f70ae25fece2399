// The sky section: the stay timer's 32-bit count and its pauses, the time door's hand-over
// through the rabbit's body collider, the way back to land, the roads and the radish groups,
// and the refusal of a scene with too few groups.
#include <gtest/gtest.h>

#include <set>

#include "runner/land/rabbit_sensors.h"
#include "sky_fixture.h"

namespace {

using skytest::SkyTest;

class SkyStayTest : public SkyTest {
protected:
    void SetUp() override {
        BuildWorld();
        Eng().RunFrames(10);  // the rabbit settles on the ground
    }
};

TEST_F(SkyStayTest, TheStayEndsAtTheTickWhere32BitCountingReachesTheRainbowValue) {
    // The count grows by about 0.01 a tick, so 0.2 more rainbow costs twenty more ticks. For 1.2,
    // the sum of 120 rounded float steps falls just short and tick 121 ends the stay.
    struct Case {
        float rainbow;
        int ticks;
    } cases[] = {{1.2f, 121}, {1.4f, 141}, {1.6f, 161}, {1.8f, 181}};
    sky_->SetActive(true);
    for (const Case& c : cases) {
        // Landing switches the counter off, so it has to be switched on again for each row.
        skyToLand_->mbTime = true;
        skyToLand_->RainbowTime = c.rainbow;
        const int before = skyToLand_->Landings();
        int ticks = 0;
        // Timer() is called directly, with no frames run, so the result depends on the calls
        // alone. The cap of 400 ends the loop if the landing does not come.
        while (skyToLand_->Landings() == before && ticks < 400) {
            skyToLand_->Timer();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.rainbow;
        EXPECT_FALSE(skyToLand_->mbTime);
        EXPECT_EQ(skyToLand_->mFTime, 0.f);
        skyToLand_->Timer();
        EXPECT_EQ(skyToLand_->mFTime, 0.f) << "a tick while the counter is off does not count";
    }
}

TEST_F(SkyStayTest, TheDoorLetsTheRabbitThroughForPoint45SecondsAndTheSkyTakesOver) {
    // Set before the rabbit meets the door, because the entry copies this value into RainbowTime.
    skills_->mfTheRainbow = 1.6f;
    // The control has to find the scene-wide machine by itself, through the parents above the
    // door.
    EXPECT_EQ(control_->anim.Get(), sceneAnim_);
    const float jumpY = body_->Velocity().y;
    // The door in the rabbit's way: its body collider hands over.
    door_->GetTransform()->SetPosition(rabbitObj_->FindChild("RabbitCollider")->GetTransform()->Position());
    Eng().Frame();
    ASSERT_EQ(control_->Entries(), 1);
    EXPECT_TRUE(doorCollider_->IsTrigger());
    EXPECT_TRUE(sky_->ActiveSelf());
    EXPECT_FLOAT_EQ(skyToLand_->RainbowTime, 1.6f) << "read afresh on each entry";
    EXPECT_FALSE(distance_->mbRadish);
    EXPECT_TRUE(radish_->mbWater);
    Eng().Frame();
    EXPECT_GT(body_->Velocity().y, jumpY + 1.f) << "the rabbit bounces through";
    EXPECT_TRUE(watertest::InState(sceneAnim_, "Sky"));
    // A frame lasts 0.02 s. These bring the time since the entry to 21 frames or 0.42 s, just
    // before the change; the next three make 0.48 s, just after it.
    Eng().RunFrames(20);
    EXPECT_TRUE(landRoot_->ActiveSelf());
    EXPECT_TRUE(doorCollider_->IsTrigger());
    Eng().RunFrames(3);
    EXPECT_FALSE(landRoot_->ActiveSelf());
    EXPECT_FALSE(doorCollider_->IsTrigger()) << "solid again after 0.45 s";
}

TEST_F(SkyStayTest, TheTimerTicksEveryFifthOfASecondAndTheLandingHidesTheSkyAfterPoint7Seconds) {
    auto* passThrough = Box<engine::BoxCollider2D>(Make("Cloud", sky_), {10, 10}, false);
    skyToLand_->collider2dObj = passThrough;
    // Four ticks reach only 0.04, and the fifth passes 0.045 with 0.05.
    skills_->mfTheRainbow = 0.045f;  // five ticks: one second
    control_->GoSky();
    Eng().RunFrames(25);
    EXPECT_FALSE(landRoot_->ActiveSelf());
    // Half a second has passed, with ticks at 0.2 and 0.4 s.
    EXPECT_EQ(skyToLand_->Ticks(), 2);
    radish_->miRadish = 12;
    // This makes 49 frames or 0.98 s, just before the fifth tick; the two frames after the check
    // carry the time past one second.
    Eng().RunFrames(24);
    EXPECT_EQ(skyToLand_->Landings(), 0);
    Eng().RunFrames(2);
    ASSERT_EQ(skyToLand_->Landings(), 1);
    EXPECT_TRUE(landRoot_->ActiveSelf());
    EXPECT_TRUE(distance_->mbRadish);
    EXPECT_FALSE(radish_->mbWater);
    EXPECT_TRUE(rabbit_->mbRotateSwitch) << "a bar filled in the sky arms the spin on landing";
    EXPECT_TRUE(passThrough->IsTrigger());
    Eng().Frame();
    // The trigger set on landing is taken up at the machine's next update, hence the extra frame.
    EXPECT_TRUE(watertest::InState(sceneAnim_, "Land"));
    // During the 0.7 s the counter is off: a new stay's ticks do not count.
    skyToLand_->startSkyToLand();
    Eng().RunFrames(30);
    EXPECT_EQ(skyToLand_->mFTime, 0.f);
    EXPECT_TRUE(sky_->ActiveSelf());
    Eng().RunFrames(6);
    EXPECT_FALSE(sky_->ActiveSelf());
    // With the sky hidden, the counter must be on again, or the next visit would not end.
    EXPECT_TRUE(skyToLand_->mbTime);
}

TEST_F(SkyStayTest, InTheSkyTheDistanceFollowsTheSkyTrack) {
    control_->GoSky();
    // The fraction shows the rounding: -1234.7 is cut towards zero to -1234, where rounding down
    // would give -1235.
    carrier_->GetTransform()->SetLocalPosition({-1234.7f, 0, 0});
    scrollerS_->mGamePlay = false;
    Eng().Frame();
    EXPECT_EQ(distance_->miDistance, -1234);
}

class SkyRoadTest : public SkyTest {
protected:
    void SetUp() override {
        // Five groups are the opening one plus four that can be drawn. The scroller is stopped so
        // that tests place the roads and the carrier themselves.
        BuildWorld(5);
        sky_->SetActive(true);
        scrollerS_->mGamePlay = false;
    }
    void CarrierAt(float x) {
        carrier_->GetTransform()->SetLocalPosition({x, 0, 0});
        Eng().Frame();
    }
};

TEST_F(SkyRoadTest, RoadsMoveAtTheirFixedSpeedsAndRecycleOneWidthAheadWithTiesMovingEntryOne) {
    scrollerS_->mGamePlay = true;
    // Speeds are in world units a second and local positions in pixels. Fifty frames are one
    // second, so each road has moved by its speed times px.
    const float px = 1 / landtest::kPixel;
    Eng().RunFrames(50);
    EXPECT_NEAR(scrollerS_->RadishRoad->LocalPosition().x, -0.6f * px, 0.5f);
    EXPECT_NEAR(scrollerS_->StartRoad->LocalPosition().x, -3.f * px, 0.5f);
    EXPECT_NEAR(scrollerS_->CloudRoad->LocalPosition().x, -0.1f * px, 0.5f);
    EXPECT_NEAR(carrier_->GetTransform()->LocalPosition().x, -2.f * px, 0.5f);
    scrollerS_->mGamePlay = false;
    // With tiles at 0 and 2350, entry 0 is behind and goes to 2350 + 2350 = 4700. With both at
    // 2350 neither is behind, and entry 1 is the one that moves.
    struct Case {
        float x0, x1;
        int moved;
        float to;
    } cases[] = {{0, 2350, 0, 4700}, {2350, 2350, 1, 4700}};
    float threshold = 2350;
    for (const Case& c : cases) {
        scrollerS_->SubStar[0]->SetLocalPosition({c.x0, 0, 0});
        scrollerS_->SubStar[1]->SetLocalPosition({c.x1, 0, 0});
        // Exactly on the threshold nothing moves yet; a tenth of a pixel further recycles a tile
        // and raises the threshold by one width, from 2350 to 4700 and then 7050.
        scrollerS_->StartRoad->SetLocalPosition({-threshold, 0, 0});
        Eng().Frame();
        EXPECT_EQ(scrollerS_->mfStarPosition, threshold);
        scrollerS_->StartRoad->SetLocalPosition({-threshold - 0.1f, 0, 0});
        Eng().Frame();
        EXPECT_FLOAT_EQ(scrollerS_->SubStar[static_cast<std::size_t>(c.moved)]->LocalPosition().x, c.to);
        threshold += 2350;
        EXPECT_EQ(scrollerS_->mfStarPosition, threshold);
    }
    scrollerS_->RadishRoad->SetLocalPosition({-4301, 0, 0});
    scrollerS_->CloudRoad->SetLocalPosition({-5001, 0, 0});
    Eng().Frame();
    EXPECT_FLOAT_EQ(scrollerS_->SubRadish[0]->LocalPosition().x, 8600.f);
    EXPECT_FLOAT_EQ(scrollerS_->SubCloud[0]->LocalPosition().x, 10000.f);
}

TEST_F(SkyRoadTest, GroupsStand3000ApartNeverRepeatNeverDrawTheOpeningOneAndComeBackFull) {
    CarrierAt(0);
    std::vector<int> placed{scrollerS_->LastNum};
    engine::Transform* first = scrollerS_->SubEatRadish[static_cast<std::size_t>(placed[0])].Get();
    auto* firstGroup = first->GetComponent<SkyRabbit>();
    EXPECT_EQ(firstGroup->mlenght, 2);
    // The sprites are hidden as if eaten, so that finding them shown at the end proves a group is
    // refilled when it returns.
    for (auto& r : firstGroup->mRabbits) r->mSpriteRadish->SetEnabled(false);
    for (int i = 1; i < 30; ++i) {
        // Half a pixel short of the mark places nothing, but standing exactly on it does, unlike
        // the roads, which have to pass theirs.
        const float at = scrollerS_->mfRadishObjLastPosition;
        CarrierAt(at + 0.5f);
        EXPECT_EQ(scrollerS_->mfRadishObjLastPosition, at);
        CarrierAt(at);
        placed.push_back(scrollerS_->LastNum);
        // The first group was placed by CarrierAt(0), so the loop's first one, with i = 1, stands
        // at 6000.
        EXPECT_FLOAT_EQ(scrollerS_->SubEatRadish[static_cast<std::size_t>(placed.back())]->LocalPosition().x,
                        3000.f * static_cast<float>(i + 1));
    }
    std::set<int> seen;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_NE(placed[i], 0);
        if (i) EXPECT_NE(placed[i], placed[i - 1]);
        seen.insert(placed[i]);
    }
    EXPECT_EQ(seen.size(), 4u);
    for (auto& r : firstGroup->mRabbits) EXPECT_TRUE(r->mSpriteRadish->Enabled());
}

class SkyRefusalTest : public SkyTest {};

TEST_F(SkyRefusalTest, FewerThanThreeRadishGroupsAreRefusedWithAClearError) {
    BuildWorld(2);
    EXPECT_EQ(log_.Count(engine::LogType::Error,
                         "OverRadishMove: scene refused: the radish-group list needs at least 3 entries"),
              1);
    sky_->SetActive(true);
    Eng().RunFrames(3);
    // Still -1 after the sky has been on for three frames: the refused scroller must not start
    // handling groups.
    EXPECT_EQ(scrollerS_->LastDelNum, -1);
}

}  // namespace
