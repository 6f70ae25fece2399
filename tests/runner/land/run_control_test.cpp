// Run control: the radish counter and its energy bar, the distance count and the speed steps,
// and the run controller's end, continue and new run.
#include <gtest/gtest.h>

#include <cmath>

#include "land_fixture.h"

namespace {

using landtest::LandTest;

// Builds the land scene from the shared builders and ties the scroller to the rabbit, so a call on
// the counters or the run controller shows its effect on the bar, the button, the scroller and the
// rabbit. The tests call methods directly and step frames only where time matters.
class RunControlTest : public LandTest {
protected:
    void SetUp() override {
        BuildCamera();
        BuildHud();
        BuildGame();
        BuildLand();
        BuildDistance(runwayPanel_);
        BuildRabbit();
        // Linked last, since it needs both the scroller and the rabbit to be built.
        scroller_->mRabbitScript = rabbit_;
    }
    engine::Text* RadishLabel() { return radish_->GetComponent<engine::Text>(); }
    engine::Text* DistanceLabel() { return distance_->GetComponent<engine::Text>(); }
};

TEST_F(RunControlTest, TwelveRadishesFillTheBarExactlyAndArmTheSpinOnlyOnTheRunway) {
    EXPECT_FALSE(button_->ActiveSelf());
    for (int i = 0; i < 11; ++i) radish_->AddRadish();
    EXPECT_NEAR(bar_->FillAmount(), 11 * 0.072f, 1e-5f);
    radish_->StartUIButton();  // eleven units: only the flag
    EXPECT_FALSE(rabbit_->mbRotateSwitch);
    EXPECT_FALSE(button_->ActiveSelf());
    radish_->AddRadish();
    // Compared exactly: twelve steps of 0.072 come to only 0.864, so the twelfth unit has to set
    // the bar to full instead of adding its share.
    EXPECT_EQ(bar_->FillAmount(), 1.f);
    EXPECT_TRUE(rabbit_->mbRotateSwitch);
    EXPECT_TRUE(button_->ActiveSelf());
    radish_->AddRadish();
    // The energy stops at 12 while the total goes on to 13, so a spare radish still counts on the
    // label.
    EXPECT_EQ(radish_->miRadish, 12);
    EXPECT_EQ(bar_->FillAmount(), 1.f);
    EXPECT_EQ(RadishLabel()->GetText(), "13");
    EXPECT_EQ(radish_->GetRadish(), 13);

    // Off the runway a full bar neither shows the button nor arms; the return does.
    radish_->updateRabbit();
    EXPECT_EQ(RadishLabel()->GetText(), "0");
    EXPECT_FALSE(rabbit_->mbRotateSwitch);
    radish_->runRunway();
    for (int i = 0; i < 12; ++i) radish_->AddRadish();
    EXPECT_FALSE(button_->ActiveSelf());
    EXPECT_FALSE(rabbit_->mbRotateSwitch);
    radish_->StartUIButton();
    EXPECT_TRUE(button_->ActiveSelf());
    EXPECT_TRUE(rabbit_->mbRotateSwitch);
    EXPECT_FALSE(radish_->mbWater);
    radish_->initialise();
    // Equals the twelve radishes added since updateRabbit(); the thirteen from before it are not
    // included.
    EXPECT_EQ(radish_->miWholeRadish, 12);
    EXPECT_EQ(radish_->miRadish, 0);
    EXPECT_EQ(bar_->FillAmount(), 0.f);
}

TEST_F(RunControlTest, TheDistanceShowsZeroFirstAndAdvancesOnEverySecondEvenFrame) {
    // Driven by hand: x = 0, 1, 2, 3, 4, 6 ... counts the even ones and shows on every second.
    scroller_->mGamePlay = false;
    // With 5 left out, 4 and 6 are two even frames in a row, so the count cannot rest on even and
    // odd taking turns.
    const float xs[] = {0, 1, 2, 3, 4, 6, 7, 8, -2, -3.5f};
    std::vector<std::string> shown;
    for (float x : xs) {
        runwayPanel_->SetLocalPosition({x, 0, 0});
        Eng().Frame();
        shown.push_back(DistanceLabel()->GetText());
    }
    // Even x on frames 1, 3, 5, 6, 8, 9 (-3.5 truncates to -3, odd): shown on the 2nd, 4th, 6th.
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "0M", "0M", "0M", "1M", "1M", "1M", "2M", "2M"}));
    // Three shows have raised the count to 3, yet the label reads 2M: it gets the value from
    // before the increase.
    EXPECT_EQ(distance_->GetLenght(), 3);
    distance_->initialise();
    EXPECT_EQ(distance_->GetLenght(), 0);
    // The sky track wins over the others whenever the sky flag is off.
    engine::SceneObject* sky = Make("sky", canvas_, {5, 0, 0});
    distance_->mtRadish = sky->GetTransform();
    // With both flags off, the 5 read below can only be the sky's x, as runwayPanel_ was left at
    // -3.5.
    distance_->SetMbRadish(false);
    distance_->SetMbDistance(false);
    Eng().Frame();
    EXPECT_EQ(distance_->miDistance, 5);
}

TEST_F(RunControlTest, SpeedStepsApplyOnLandAndWaitInTheWaterForTheCatchUp) {
    const float base = scroller_->mfSpeed;
    EXPECT_FLOAT_EQ(distance_->mfSpeed, 1.f);
    distance_->setRunwaySpeed();
    EXPECT_NEAR(scroller_->mfSpeed, base + 0.2f, 1e-5f);
    distance_->SetMbDistance(false);
    distance_->setRunwaySpeed();
    distance_->setRunwaySpeed();
    // Requests made while the flag is off are only counted here; the speed stays as it was.
    EXPECT_EQ(distance_->miRecord, 2);
    EXPECT_NEAR(scroller_->mfSpeed, base + 0.2f, 1e-5f);
    distance_->SetMbDistance(true);
    distance_->updateSpeed();
    EXPECT_EQ(distance_->miRecord, 0);
    EXPECT_NEAR(scroller_->mfSpeed, base + 0.6f, 1e-5f);  // the first at once
    // 99 frames stay just short of the wait and 101 pass it, which tests both sides without
    // relying on one exact frame.
    Eng().RunFrames(99);
    EXPECT_NEAR(scroller_->mfSpeed, base + 0.6f, 1e-5f);
    Eng().RunFrames(2);
    EXPECT_NEAR(scroller_->mfSpeed, base + 1.2f, 1e-5f);  // the second 2 s later
    EXPECT_EQ(distance_->miGrade, 3);
    // Past the table's four steps a request adds nothing.
    distance_->setRunwaySpeed();
    // The steps are 0.2, 0.4, 0.6 and 0.8, together 2.0. The call before this one takes the 0.8,
    // so this one finds none left.
    distance_->setRunwaySpeed();
    EXPECT_NEAR(scroller_->mfSpeed, base + 2.0f, 1e-5f);
}

TEST_F(RunControlTest, ANewRunStartsOverButKeepsTheScrollSpeed) {
    distance_->setRunwaySpeed();
    const float speed = scroller_->mfSpeed;
    for (int i = 0; i < 5; ++i) radish_->AddRadish();
    scroller_->mfSpeed = speed;
    Eng().RunFrames(40);
    rabbit_->RabbitDeath2();
    // mbDie reads opposite to its name: false once the run has ended, true while it goes on.
    EXPECT_FALSE(game_->mbDie);
    EXPECT_FALSE(scroller_->mGamePlay);
    EXPECT_FALSE(distance_->mbStart);
    uiLog_.calls.clear();
    // The run is already over, so a second end must not reach the UI listeners again.
    game_->shutSceneRun(1);
    EXPECT_TRUE(uiLog_.calls.empty());

    game_->renewGame();
    EXPECT_EQ(uiLog_.calls, (std::vector<std::string>{"renewGame"}));
    EXPECT_TRUE(game_->mbDie);
    EXPECT_TRUE(scroller_->mGamePlay);
    EXPECT_TRUE(rabbit_->Enabled());
    EXPECT_FALSE(rabbit_->mbDieTag);
    EXPECT_EQ(radish_->GetRadish(), 0);
    // The grade returns to 0, but the speed gained from it stays, as checked below.
    EXPECT_EQ(distance_->miGrade, 0);
    EXPECT_EQ(Ahead(), 0);
    EXPECT_FLOAT_EQ(runwayPanel_->LocalPosition().x, 0.f);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, speed);
    EXPECT_FLOAT_EQ(rabbitObj_->GetTransform()->LocalPosition().y, -200.f);
}

TEST_F(RunControlTest, AUiListenerThatFailsDoesNotStopTheOthers) {
    int heard = 0;
    // Registered first, so the second listener is reached only if the exception is caught for each
    // listener.
    UIControl::This()->OnDieNumber([](int) { throw std::runtime_error("broken screen"); });
    UIControl::This()->OnDieNumber([&](int d) { heard = d; });
    game_->shutSceneRun(2);
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(log_.Contains("broken screen"));
    EXPECT_EQ(UIControl::This()->DieNumber(), 2);
}

}  // namespace

namespace {

using RootCounterTest = landtest::LandTest;

TEST_F(RootCounterTest, CountersAtTheRootWorkWithoutTheirHud) {
    BuildCamera();
    engine::SceneObject* label = engine::SceneObject::Create("RadishLabel");
    label->AddComponent<engine::Text>();
    auto* radish = label->AddComponent<RadishControl>();
    auto* distance = label->AddComponent<RoleDistance>();
    distance->mtRunway = label->GetTransform();
    distance->Awake();
    // Twelve units fill the bar, the point where the button would be shown, so this also covers
    // the null button.
    for (int i = 0; i < 12; ++i) radish->AddRadish();
    EXPECT_EQ(radish->GetRadish(), 12);
    EXPECT_EQ(radish->mUIButton.Get(), nullptr);
    distance->setRunwaySpeed();  // no scroller: the step is spent without effect
    EXPECT_EQ(distance->miGrade, 1);
}

}  // namespace
