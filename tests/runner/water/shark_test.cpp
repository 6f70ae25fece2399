// The shark: the bite draw near the rabbit, the burst decay in the middle distance, the bite
// window opened and closed by the animation's events, the bite landing once, biting a fish,
// the tortoise push-back once, and the throw to land with the section's close a second later.
#include <gtest/gtest.h>

#include "water_fixture.h"

namespace {

using watertest::WaterTest;

// The layers stand still and the rabbit keeps its depth, so the distances a test sets between
// shark and rabbit change only through the shark itself.
class SharkTest : public WaterTest {
protected:
    void SetUp() override {
        BuildWorld();
        scrollerW_->mGamePlay = false;
        wRabbit_->mGamePlay = false;  // the rabbit holds its depth
    }
    engine::Transform* SharkT() { return sharkObj_->GetTransform(); }
    void SharkAt(float x, float y) { SharkT()->SetLocalPosition({x, y, 0}); }
};

// The gap is the shark's y minus the rabbit's. Both ends count: 40 and 60 allow a bite, 39.5 and
// 61.5 do not.
TEST_F(SharkTest, NearTheRabbitABiteIsDrawnEachFrameAndStartsOnlyWithAGapOf40To60AndADrawOf4) {
    struct Case {
        float gap;
        bool bites;
    } cases[] = {{39.5f, false}, {40, true}, {50, true}, {60, true}, {61.5f, false}};
    const float rabbitY = RabbitY();
    for (const Case& c : cases) {
        // Bites() keeps counting through all the cases, so each case compares against its own
        // start value.
        const int before = shark_->Bites();
        int fours = 0;
        for (int f = 0; f < 400; ++f) {
            // The shark is put back before every frame, because its own movement would carry it
            // out of the tested gap.
            SharkAt(-50, rabbitY + c.gap);
            Eng().Frame();
            if (shark_->miRandom == 4) ++fours;
            EXPECT_GE(shark_->miRandom, 1);
            EXPECT_LE(shark_->miRandom, 4);
        }
        const int bites = shark_->Bites() - before;
        // A quarter of 400 draws is 100. The bounds lie 40 either side, more than four standard
        // deviations of about 8.7, so chance alone rarely fails the test.
        EXPECT_GT(fours, 60) << "one chance in four";
        EXPECT_LT(fours, 140);
        // With a fitting gap the bites equal the fours exactly: each draw of 4 starts one. Outside
        // it the draws go on but start nothing.
        EXPECT_EQ(bites, c.bites ? fours : 0) << c.gap;
    }
}

// The x position picks the rule: left of -500 the shark moves at mfSpeed, right of it at
// mSharkSpeed, which then decays.
TEST_F(SharkTest, FarAwayItApproachesAtTheFishermenSpeedAndInTheMiddleABurstDecaysTo003) {
    const float rabbitY = RabbitY();
    const float px = 1 / landtest::kPixel;
    SharkAt(-800, rabbitY + 60);
    Eng().Frame();
    EXPECT_NEAR(SharkT()->LocalPosition().x, -800 + 0.5f * 0.02f * px, 1e-3f);
    SharkAt(-500, rabbitY + 60);
    shark_->mSharkSpeed = 0.4f;
    Eng().Frame();
    EXPECT_FLOAT_EQ(SharkT()->LocalPosition().x, -500.f) << "at exactly -500 nothing applies";
    EXPECT_FLOAT_EQ(shark_->mSharkSpeed, 0.4f);
    struct Case {
        float speed;
        // From 0.4 and 0.3 a tenth is taken off. From 0.2 the speed goes straight to 0.03, and
        // lower speeds, even 0, are set to 0.03 as well.
        float next;
    } cases[] = {{0.4f, 0.3f}, {0.3f, 0.2f}, {0.2f, 0.03f}, {0.1f, 0.03f}, {0.f, 0.03f}};
    for (const Case& c : cases) {
        SharkAt(-300, rabbitY + 60);
        shark_->mSharkSpeed = c.speed;
        Eng().Frame();
        // The move uses the speed from before the decay: at 0.4 the shark covers 0.4 * 0.02 units
        // in the frame, and only then does the speed become 0.3.
        EXPECT_NEAR(SharkT()->LocalPosition().x, -300 + c.speed * 0.02f * px, 1e-3f) << c.speed;
        EXPECT_FLOAT_EQ(shark_->mSharkSpeed, c.next) << c.speed;
    }
    shark_->SharkSpeedUp();
    EXPECT_FLOAT_EQ(shark_->mSharkSpeed, 0.4f);
}

// The shark lies on the belly throughout, and SendMessage plays the part of the animation's
// events. Only contact while mbDie is set may land the bite.
TEST_F(SharkTest, TheBellyLandsTheBiteOnlyInsideTheWindowAndOnlyOnce) {
    shark_->SetEnabled(false);  // no chase: the shark stays on the belly
    SharkT()->SetPosition(tummy_->GetTransform()->Position());
    Eng().RunFrames(20);
    EXPECT_TRUE(wRabbit_->mbSuspend) << "outside the window the belly does nothing";
    EXPECT_EQ(tummy_->GetComponent<TummyCollder>()->msTag.Get(), sharkObj_);
    EXPECT_TRUE(sharkObj_->SendMessage("startbite"));
    EXPECT_TRUE(shark_->mbDie);
    // Taken before the bite lands, because the rabbit then changes parent. RabbitTran must hold
    // the old local position, while the world position must not jump.
    const engine::Vector3 at = wRabbitObj_->GetTransform()->LocalPosition();
    const engine::Vector3 world = wRabbitObj_->GetTransform()->Position();
    Eng().Frame();
    EXPECT_FALSE(shark_->mbDie);
    EXPECT_FALSE(wRabbit_->mbSuspend);
    EXPECT_FALSE(wRabbit_->mGamePlay);
    EXPECT_EQ(shark_->RabbitTran.x, at.x);
    EXPECT_EQ(shark_->RabbitTran.y, at.y);
    EXPECT_EQ(wRabbitObj_->Parent(), play_) << "out of the water section, beside the sections";
    EXPECT_NEAR(wRabbitObj_->GetTransform()->Position().x, world.x, 1e-4f);
    EXPECT_TRUE(landRoot_->ActiveSelf());
    Eng().Frame();
    EXPECT_TRUE(watertest::InState(sceneAnim_, "Land"));
    // Still on the belly: nothing more.
    wRabbit_->mbSuspend = true;
    Eng().RunFrames(5);
    EXPECT_TRUE(wRabbit_->mbSuspend);
    EXPECT_TRUE(sharkObj_->SendMessage("closeBite"));
    EXPECT_TRUE(shark_->mbAlga);
    EXPECT_FALSE(shark_->mbDie);
}

// mbAlga is the lock: the first fish clears it and later fish are ignored until closeBite sets it
// again.
TEST_F(SharkTest, AFishTouchedStartsABiteOnceAndIsHiddenWhenTheWindowOpens) {
    SharkAt(-100, RabbitY() + 60);
    // At this place a chance bite at the rabbit could also be drawn. Without the rabbit, the one
    // bite counted comes from the fish.
    shark_->mgWaterRabbit.Reset();
    engine::SceneObject* fish = TouchRabbit("Fish", fishPanel_);
    fish->GetTransform()->SetPosition(SharkT()->Position());
    auto* sprite = fish->AddComponent<engine::SpriteRenderer>();
    Eng().Frame();
    EXPECT_FALSE(shark_->mbAlga);
    EXPECT_EQ(shark_->Bites(), 1);
    EXPECT_EQ(shark_->mDieFish.Get(), sprite);
    engine::SceneObject* second = TouchRabbit("Fish", fishPanel_);
    second->GetTransform()->SetPosition(SharkT()->Position());
    Eng().Frame();
    EXPECT_EQ(shark_->Bites(), 1) << "no second fish until the bite closes";
    shark_->startbite();
    EXPECT_FALSE(sprite->Enabled());
    EXPECT_EQ(shark_->mDieFish.Get(), nullptr);
}

// The push is one unit a second to the left for three seconds: 2 units after 100 frames, and 3
// units, then rest, by frame 160.
TEST_F(SharkTest, TheTortoisePushBackActsOnTheFirstRideOnly) {
    shark_->mfSpeed = 0;  // no approach from far
    const float rabbitY = RabbitY();
    SharkAt(-1000, rabbitY + 60);
    shark_->StartCutSpeed();
    Eng().RunFrames(100);
    const float px = 1 / landtest::kPixel;
    // The tolerance of 0.05 units covers two and a half steps of 0.02, so the exact frame on which
    // the push starts or ends does not matter.
    EXPECT_NEAR(SharkT()->LocalPosition().x, -1000 - 2.f * px, 0.05f * px);
    Eng().RunFrames(60);
    EXPECT_FALSE(shark_->cutSpeed);
    const float afterFirst = SharkT()->LocalPosition().x;
    EXPECT_NEAR(afterFirst, -1000 - 3.f * px, 0.05f * px);
    Eng().RunFrames(20);
    EXPECT_FLOAT_EQ(SharkT()->LocalPosition().x, afterFirst);
    shark_->StartCutSpeed();
    Eng().RunFrames(100);
    EXPECT_FLOAT_EQ(SharkT()->LocalPosition().x, afterFirst) << "a later ride does not push the shark";
}

// The switch to the land rabbit is immediate, while the water section and the resets wait a
// second.
TEST_F(SharkTest, TheThrowToLandBringsTheLandRabbitAndClosesTheWaterASecondLater) {
    const engine::Vector3 home = shark_->m3Shark;
    // Set by hand where a landed bite would have stored it; the land rabbit must appear at this x.
    shark_->RabbitTran = {-120, -30, 0};
    shark_->mSharkSpeed = 0.4f;
    SharkAt(-300, 0);
    rabbitObj_->SetActive(false);
    wRabbit_->SuspendCollider();
    shark_->WaterToLandRabbit();
    EXPECT_TRUE(rabbitObj_->ActiveSelf());
    EXPECT_FLOAT_EQ(rabbitObj_->GetTransform()->LocalPosition().x, -120.f);
    EXPECT_FALSE(wRabbitObj_->ActiveSelf());
    // 49 frames are 0.98 s and the section is still shown; two more make 1.02 s and it is closed.
    // By then the shark is back home at speed 0.1 and the rabbit's two flags are set for the next
    // visit.
    Eng().RunFrames(49);
    EXPECT_TRUE(water_->ActiveSelf());
    Eng().RunFrames(2);
    EXPECT_FALSE(water_->ActiveSelf());
    EXPECT_FLOAT_EQ(shark_->mSharkSpeed, 0.1f);
    EXPECT_EQ(SharkT()->LocalPosition().x, home.x);
    EXPECT_TRUE(wRabbit_->mGamePlay);
    EXPECT_TRUE(wRabbit_->mbSuspend);
}

}  // namespace
