// The water scroller: layer speeds, tile recycling (ties included), the fish-group draw and the
// retired group's restore, the tortoise's one appearance, the speed ramp after each creature's
// change, and the refusal of a scene with too few groups.
#include <gtest/gtest.h>

#include <set>

#include "engine/asset/scene_asset.h"

#include "water_fixture.h"

namespace {

using watertest::WaterTest;

// Every test here starts with five fish groups and with the shark and the swimming rabbit switched
// off. Neither can touch anything then, so a change of layer speed comes from the scroller or from
// the call under test.
class WaterScrollTest : public WaterTest {
protected:
    void SetUp() override {
        // Five groups give the opening group 0 plus four that the draw can place, the count the
        // group test expects at its end.
        BuildWorld(5);
        sharkObj_->SetActive(false);
        wRabbitObj_->SetActive(false);
    }
    // The index is the entry in SandSub, not the tile's place on screen: recycling changes a
    // tile's position and leaves its entry alone. That is how the tile test can name which entry
    // moved.
    engine::Transform* Sand(int i) { return scrollerW_->SandSub[static_cast<std::size_t>(i)].Get(); }
    // Moves the fish panel to `x` and runs a frame with the layers stopped.
    void FishPanelAt(float x) {
        // With the layers stopped, the x set here is still the panel's x when the scroller
        // compares it. Group placement goes on without mGamePlay, so one frame is enough to
        // trigger it.
        scrollerW_->mGamePlay = false;
        fishPanel_->GetTransform()->SetLocalPosition({x, 0, 0});
        Eng().Frame();
    }
};

// Each layer's x is compared before and after fifty frames of 0.02 s, so the distance equals the
// speed per second: 1.0 for the sand, 0.5 for the mountains and 0.6 for the fish, all to the left.
TEST_F(WaterScrollTest, LayersMoveLeftAtTheirFactorsAndSuspendSendsTheFishBackwards) {
    engine::Transform* sand = scrollerW_->sandPanel.Get();
    engine::Transform* mountains = scrollerW_->mounpanel.Get();
    engine::Transform* fish = scrollerW_->fishPanel.Get();
    const float sx = sand->LocalPosition().x, mx = mountains->LocalPosition().x, fx = fish->LocalPosition().x;
    Eng().RunFrames(50);  // one second
    // Speeds are in world units and local positions in scene pixels, so a distance of 0.6 units is
    // expected as 0.6 * px.
    const float px = 1 / landtest::kPixel;
    EXPECT_NEAR(sand->LocalPosition().x - sx, -1.f * px, 0.5f);
    EXPECT_NEAR(mountains->LocalPosition().x - mx, -0.5f * px, 0.5f);
    EXPECT_NEAR(fish->LocalPosition().x - fx, -0.6f * px, 0.5f);
    EXPECT_FALSE(carrier_->ActiveSelf()) << "the tortoise is hidden until the fifth group";

    scrollerW_->suspendSpeed();
    // The start positions are read again after the suspension, so the leftward second before it
    // does not count. The sand must then stand exactly still, while the fish move right by 0.6
    // units.
    const float sx2 = sand->LocalPosition().x, fx2 = fish->LocalPosition().x;
    Eng().RunFrames(50);
    EXPECT_FLOAT_EQ(sand->LocalPosition().x, sx2);
    EXPECT_NEAR(fish->LocalPosition().x - fx2, 0.6f * px, 0.5f);
    EXPECT_FALSE(scrollerW_->mbSpeed);
    scrollerW_->recoverSpeed();
    EXPECT_FLOAT_EQ(scrollerW_->mfTorSpeed, 2.f);
}

// Each case sets both tiles, crosses the next threshold and checks which entry jumped. The moved
// tile lands 2110 past the other one, and the other one stays where it was.
TEST_F(WaterScrollTest, TheLeftTileGoesOneWidthPastTheRightAndEqualPlacesMoveEntryOne) {
    scrollerW_->mGamePlay = false;
    struct Case {
        float x0, x1;
        int moved;
        // In the first case tile 0 is leftmost and goes to 2110 + 2110 = 4220. In the second, tile
        // 1 is leftmost and goes to 4220 + 2110 = 6330. In the tie at 500, entry 1 moves to 2610.
        float to;
    } cases[] = {{0, 2110, 0, 4220}, {4220, 2110, 1, 6330}, {500, 500, 1, 2610}};
    // Follows iSandPosition, which grows by one tile width with each recycling: 2110, 4220, 6330,
    // and 8440 after the last case. The cases therefore depend on their order.
    int threshold = 2110;
    for (const Case& c : cases) {
        Sand(0)->SetLocalPosition({c.x0, -300, 0});
        Sand(1)->SetLocalPosition({c.x1, -300, 0});
        // The comparison is strict: a panel at exactly -2110 recycles nothing, and half a pixel
        // further left does.
        scrollerW_->sandPanel->SetLocalPosition({static_cast<float>(-threshold), 0, 0});
        Eng().Frame();
        EXPECT_EQ(scrollerW_->iSandPosition, threshold) << "not below the threshold yet";
        scrollerW_->sandPanel->SetLocalPosition({static_cast<float>(-threshold) - 0.5f, 0, 0});
        Eng().Frame();
        EXPECT_FLOAT_EQ(Sand(c.moved)->LocalPosition().x, c.to) << c.x0 << " " << c.x1;
        EXPECT_FLOAT_EQ(Sand(c.moved)->LocalPosition().y, -300.f);
        EXPECT_FLOAT_EQ(Sand(1 - c.moved)->LocalPosition().x, c.moved == 0 ? c.x1 : c.x0);
        threshold += 2110;
        EXPECT_EQ(scrollerW_->iSandPosition, threshold);
    }
    // Mountains wait 500 more.
    scrollerW_->mounpanel->SetLocalPosition({-2110 - 499, 0, 0});
    Eng().Frame();
    EXPECT_EQ(scrollerW_->iMounPosition, 2110);
    scrollerW_->mounpanel->SetLocalPosition({-2110 - 501, 0, 0});
    Eng().Frame();
    EXPECT_EQ(scrollerW_->iMounPosition, 4220);
}

// The panel is set to each threshold in turn, forty placements in all, and the drawn group numbers
// are collected for checking at the end. One group is disturbed on the way to prove that it is
// restored.
TEST_F(WaterScrollTest, GroupsStand3000ApartNeverRepeatNeverReturnToTheOpeningOneAndComeBackWhole) {
    // The first placement comes at the first physics step, from the panel at 0.
    EXPECT_EQ(scrollerW_->index, 0);
    FishPanelAt(0);
    // The first placement uses up the panel position 0: the opening group 0 becomes the next to
    // retire, the next threshold is -3000, and the drawn group stands at 3000.
    EXPECT_EQ(scrollerW_->index, 1);
    EXPECT_EQ(scrollerW_->LastDelNum, 0);
    EXPECT_EQ(scrollerW_->iFishLastPosition, -3000);
    std::vector<int> placed{scrollerW_->LastNum};
    EXPECT_FLOAT_EQ(scrollerW_->FishSub[static_cast<std::size_t>(placed[0])]->GetTransform()->LocalPosition().x,
                    3000.f);
    // Hit a fish and eat the radish of the placed group: its restore puts both back.
    engine::SceneObject* group = scrollerW_->FishSub[static_cast<std::size_t>(placed[0])].Get();
    engine::SceneObject* fish = group->FindChild("Fish/fish");
    // Any place other than the fixture's (400, 100, 0) will do. All three coordinates differ from
    // it, so the checks at the end catch a restore that misses one of them.
    fish->GetTransform()->SetLocalPosition({-50, 7, 3});
    fish->GetComponent<engine::SpriteRenderer>()->SetEnabled(false);
    group->FindChild("Radish/radish")->GetComponent<engine::SpriteRenderer>()->SetEnabled(false);
    for (int i = 1; i < 40; ++i) {
        // Half a pixel short of the threshold must place nothing. Unlike the sand tiles, the fish
        // panel triggers at exactly the threshold.
        FishPanelAt(static_cast<float>(scrollerW_->iFishLastPosition) + 0.5f);
        EXPECT_EQ(scrollerW_->index, i) << "not at the threshold yet";
        // Read before the frame, because the placement replaces LastDelNum with the group that
        // will retire next.
        const int retiring = scrollerW_->LastDelNum;
        FishPanelAt(static_cast<float>(scrollerW_->iFishLastPosition));
        EXPECT_EQ(scrollerW_->index, i + 1);
        placed.push_back(scrollerW_->LastNum);
        // The retired group is hidden unless the draw took it again at once.
        if (retiring != placed.back())
            EXPECT_FALSE(scrollerW_->FishSub[static_cast<std::size_t>(retiring)]->ActiveSelf());
        // The panel moves left by 3000 for each placement, so the group's local x must grow at the
        // same rate: with i = 1 the second group stands at 6000.
        EXPECT_FLOAT_EQ(scrollerW_->FishSub[static_cast<std::size_t>(placed.back())]->GetTransform()->LocalPosition().x,
                        3000.f * static_cast<float>(i + 1));
        EXPECT_EQ(carrier_->ActiveSelf(), i + 1 == 5) << "the tortoise comes with the fifth placement";
        // Hidden by hand so that a second appearance in a later pass would fail the check above.
        if (i + 1 == 5) carrier_->SetActive(false);  // and only then
    }
    std::set<int> seen;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_NE(placed[i], 0);
        if (i) EXPECT_NE(placed[i], placed[i - 1]);
        seen.insert(placed[i]);
    }
    // Four distinct numbers, with 0 ruled out above, mean that every group except the opening one
    // was drawn at least once in the forty placements.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FLOAT_EQ(fish->GetTransform()->LocalPosition().x, 400.f);
    EXPECT_FLOAT_EQ(fish->GetTransform()->LocalPosition().y, 100.f);
    EXPECT_FLOAT_EQ(fish->GetTransform()->LocalPosition().z, 0.f);
    EXPECT_TRUE(fish->GetComponent<engine::SpriteRenderer>()->Enabled());
    EXPECT_TRUE(group->FindChild("Radish/radish")->GetComponent<engine::SpriteRenderer>()->Enabled());
}

// Each part changes the speeds, counts physics steps and checks where the ramp leaves them. The
// parts build on each other: the ramp stays off until the first recoverSpeed.
TEST_F(WaterScrollTest, TheRampBringsEveryChangeBackToCruiseByATenthAPhysicsStep) {
    scrollerW_->mGamePlay = false;
    // Before any recovery the ramp is off: a slow-down stays.
    scrollerW_->SpeedReduction(0.5f);
    Eng().RunFrames(10);
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 0.5f);
    EXPECT_FLOAT_EQ(scrollerW_->mfFishSpeed, 0.1f);
    scrollerW_->recoverSpeed();
    // Six steps take the seabed from 0.5 to 1.1. The fish need only five from 0.1 to 0.6 and must
    // then hold, not overshoot.
    Eng().RunFrames(6);
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.1f);
    EXPECT_FLOAT_EQ(scrollerW_->mfFishSpeed, 0.6f);
    // While the ramp runs, a fish hit's slow-down lasts two physics steps.
    scrollerW_->SpeedReduction(0.9f);
    Eng().Frame();
    // After one step the speed is about 1.0, so it is only bounded here; the second step reaches
    // 1.1.
    EXPECT_GT(scrollerW_->mSpeed, 0.9f);
    EXPECT_LT(scrollerW_->mSpeed, 1.1f);
    Eng().Frame();
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 1.1f);
    // A ride at 6.2 from cruise: ramp off during it, then a tenth a step down to exactly 1.1 /
    // 0.6 (five whole units in 32-bit steps: the last one is a clamp).
    scrollerW_->SpeedUp(6.2f);
    EXPECT_FLOAT_EQ(scrollerW_->mfTorSpeed, 0.f);
    // The fish speed shifts by the same amount as the seabed's: 0.6 - 1.1 + 6.2 = 5.7.
    EXPECT_FLOAT_EQ(scrollerW_->mfFishSpeed, 0.6f - 1.1f + 6.2f);
    Eng().RunFrames(20);
    EXPECT_FLOAT_EQ(scrollerW_->mSpeed, 6.2f);
    scrollerW_->recoverSpeed();
    int steps = 0;
    float last = scrollerW_->mSpeed;
    // The limit of 60 ends the loop if the speed never becomes exactly 1.1. The way from 6.2 is
    // 5.1, about 51 steps of a tenth, and the bounds below leave one step either way for rounding.
    while (scrollerW_->mSpeed != 1.1f && steps < 60) {
        Eng().Frame();
        ++steps;
        EXPECT_LE(last - scrollerW_->mSpeed, 0.1f + 1e-5f) << steps;
        last = scrollerW_->mSpeed;
    }
    EXPECT_GE(steps, 50);
    EXPECT_LE(steps, 52);
    // Compared without tolerance, since the final clamp must leave the exact cruise value. The ten
    // further frames show that the ramp does not swing around it.
    EXPECT_EQ(scrollerW_->mfFishSpeed, 0.6f);
    Eng().RunFrames(10);
    EXPECT_EQ(scrollerW_->mSpeed, 1.1f);
    EXPECT_EQ(scrollerW_->mfFishSpeed, 0.6f);
}

class WaterRefusalTest : public WaterTest {};

TEST_F(WaterRefusalTest, FewerThanThreeFishGroupsAreRefusedWithAClearErrorAndNothingIsPlaced) {
    for (int groups : {0, 1, 2}) {
        // The log is emptied for each group count, so the expected single error belongs to the
        // world built in this pass.
        log_.Clear();
        BuildWorld(groups);
        EXPECT_EQ(
            log_.Count(engine::LogType::Error, "OverWaterMove: scene refused: the group list needs at least 3 entries"),
            1)
            << groups;
        EXPECT_FALSE(scrollerW_->Usable());
        Eng().RunFrames(3);
        EXPECT_EQ(scrollerW_->index, 0);
        // The index of 0 and the -1 show that no placement ran in the three frames.
        EXPECT_EQ(scrollerW_->LastDelNum, -1);
        // The next pass builds another world in the same engine, so this one's canvas and camera
        // are switched off first.
        engine::SceneObject::Find("Canvas")->SetActive(false);
        engine::SceneObject::Find("Camera")->SetActive(false);
    }
}

}  // namespace

namespace {

// The scene comes from text with an inactive root, so the refusal must happen while the scene is
// built and cannot wait for activation.
TEST_F(WaterRefusalTest, AShortGroupListIsRefusedWhenTheSceneIsLoadedEvenWithTheSectionHidden) {
    std::vector<engine::ContentIssue> issues;
    auto scene = engine::SceneAsset::Read(R"({"objects": [{"name": "WaterOverall", "active": false,
        "components": [{"type": "OverWaterMove", "fields": {"FishSub": [{"object": "WaterOverall/G0"}, {"object": "WaterOverall/G1"}]}}],
        "children": [{"name": "G0"}, {"name": "G1"}]}]})",
                                          issues);
    ASSERT_TRUE(scene) << (issues.empty() ? "" : issues.front().message);
    const auto roots = scene->Build();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(
        log_.Count(engine::LogType::Error, "OverWaterMove: scene refused: the group list needs at least 3 entries"), 1);
    // Showing the section later must not report the refusal a second time, and the scroller must
    // still be unusable.
    roots[0]->SetActive(true);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "OverWaterMove: scene refused"), 1) << "reported once";
    EXPECT_FALSE(roots[0]->GetComponent<OverWaterMove>()->Usable());
}

}  // namespace
