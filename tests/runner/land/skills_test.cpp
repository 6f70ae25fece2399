// Skills and saved progress: values by level, level-ups and their saving, the store round
// trip, the shared result buffer, and the radish's flight to the HUD.
#include <gtest/gtest.h>

#include "land_fixture.h"

namespace {

using landtest::LandTest;

// The tests need nothing more than BuildCamera() before they use skills_; the radish test adds the
// HUD itself. Store() is the process-wide preference store that the skills save to, so a test can
// read or delete a key without going through the control.
class SkillsTest : public LandTest {
protected:
    void SetUp() override { BuildCamera(); }
    engine::PrefStore& Store() { return engine::PrefStore::Shared(); }
};

TEST_F(SkillsTest, AFreshRecordGivesTheFirstValues) {
    ASSERT_EQ(SkillsToControl::This(), skills_);
    auto p = skills_->GetRabbitParameter();
    EXPECT_FLOAT_EQ((*p)[0], 1.0f);
    EXPECT_FLOAT_EQ((*p)[1], 1.0f);
    EXPECT_FLOAT_EQ(skills_->GetRabbitFly(), 1.0f);
    EXPECT_FLOAT_EQ(skills_->GetButterflySpeed(), 0.2f);
    EXPECT_FLOAT_EQ(skills_->GetSharkSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(skills_->GetFishDistance(), 0.4f);
    EXPECT_FLOAT_EQ(skills_->GetMeetTheRainbow(), 1.2f);
    EXPECT_EQ(skills_->GetRadishs(), 900000);
    EXPECT_EQ(skills_->GetLife(), 99);
    // One buffer for both reads.
    auto q = skills_->GetOneLife();
    // p held {1.0, 1.0} until GetOneLife() refilled the same two floats with {1.0, 0.2}, so the
    // second value changed under its holder. A caller that needs both results must copy the first
    // before asking for the second.
    EXPECT_EQ(p.get(), q.get());
    EXPECT_FLOAT_EQ((*p)[0], 1.0f);
    EXPECT_FLOAT_EQ((*p)[1], 0.2f);
    EXPECT_EQ(skills_->GetRabbitParameter().get(), p.get());
}

TEST_F(SkillsTest, LevelUpsStopAtTheLastLevelAndSaveEveryTime) {
    // Each row pairs a level-up with its store key, the grade where it stops, the getter that the
    // grade feeds and the value at that last grade. Member pointers let one loop drive all four
    // skills.
    struct Case {
        void (SkillsToControl::*up)();
        const char* key;
        int last;
        float (SkillsToControl::*value)() const;
        float lastValue;
    } cases[] = {{&SkillsToControl::AddGradeFishermen, "MeFishermen", 3, &SkillsToControl::GetSharkSpeed, 0.2f},
                 {&SkillsToControl::AddGradeIronMine, "MeIron", 3, &SkillsToControl::GetFishDistance, 0.1f},
                 {&SkillsToControl::AddGradeMeetTheRainbow, "MeMeet", 3, &SkillsToControl::GetMeetTheRainbow, 1.8f},
                 {&SkillsToControl::AddGradeButterfly, "MeButter", 2, &SkillsToControl::GetButterflySpeed, 0.4f}};
    for (const Case& c : cases) {
        // Six calls are more than any row needs. MeButter, for instance, reaches 2 after two calls
        // and must stay there for the other four.
        for (int i = 0; i < 6; ++i) (skills_->*c.up)();
        EXPECT_EQ(Store().GetInt(c.key, -1), c.last) << c.key;
        EXPECT_FLOAT_EQ((skills_->*c.value)(), c.lastValue) << c.key;
        // With the key gone, reading it gives the default of -1, so finding the last grade again
        // below proves that the call wrote it even though the grade did not change.
        Store().DeleteKey(c.key);
        (skills_->*c.up)();  // at the top: no change, still saved
        EXPECT_EQ(Store().GetInt(c.key, -1), c.last) << c.key;
    }
    // One step takes the pair from {1.0, 0.2} to {1.5, 0.4}.
    skills_->AddGradeOneLife();
    auto life = skills_->GetOneLife();
    EXPECT_FLOAT_EQ((*life)[0], 1.5f);
    EXPECT_FLOAT_EQ((*life)[1], 0.4f);
    EXPECT_EQ(skills_->GetRabbitRolenews()->miGrade, 1);
}

TEST_F(SkillsTest, TheStoreRoundTripsEveryKeyAndAnEmptyStoreLoadsZeros) {
    // Loading from an empty store is not the same as a fresh record: lives come back as 0 here,
    // while the untouched control starts with 99, and even dress 0 is not owned.
    auto empty = skills_->GetData();
    EXPECT_EQ(empty->miRadish, 0);
    EXPECT_EQ(empty->miLife, 0);
    EXPECT_EQ((*empty->miDrees)[0], 0);
    skills_->setRoleDistance(empty);
    EXPECT_EQ(skills_->GetLife(), 0);
    EXPECT_EQ((*skills_->GetRabbitRolenews()->miDrees)[0], 0);

    auto role = std::make_shared<RabbitRoleNews>();
    role->miRadish = 1234;
    role->AddDrees(3);
    role->changeDreesEquip(3);
    role->AddUmbrellaRank(2);
    role->changeUmbrellaEquip(2);
    role->AddGradeIronMine();
    role->miLife = 7;
    role->miLenght = 55;
    skills_->setRoleDistance(role);
    EXPECT_EQ(skills_->GetRabbitRolenews()->miDrees, role->miDrees);  // shared, not copied
    // The getters must follow the record just handed over: the pair goes from {1.0, 1.0} to {0.7,
    // 1.3} and the fly value from 1.0 to 1.2.
    auto p = skills_->GetRabbitParameter();
    EXPECT_FLOAT_EQ((*p)[0], 0.7f);
    EXPECT_FLOAT_EQ((*p)[1], 1.3f);
    EXPECT_FLOAT_EQ(skills_->GetRabbitFly(), 1.2f);
    skills_->SetData();
    // Dresses and umbrellas are saved as one key per slot, and slots not owned are written as 0;
    // the default of -1 would expose a missing key. MeLife and MiLife differ by one letter but are
    // separate entries, 0 and 7 here.
    for (const auto& [key, value] : std::vector<std::pair<std::string, int>>{{"MiRadish", 1234},
                                                                             {"MeDrees0", 1},
                                                                             {"MeDrees3", 1},
                                                                             {"MeDrees4", 0},
                                                                             {"miDreesEquip", 3},
                                                                             {"MeUmbrella2", 1},
                                                                             {"miUmbrellaEquip", 2},
                                                                             {"MeIron", 1},
                                                                             {"MeLife", 0},
                                                                             {"MiLife", 7},
                                                                             {"MiLenght", 55}}) {
        EXPECT_EQ(Store().GetInt(key, -1), value) << key;
    }
    auto back = skills_->GetData();
    EXPECT_EQ(back->miRadish, 1234);
    // GetData() builds its own list, so the contents are compared here, not the pointers.
    EXPECT_EQ(*back->miDrees, *role->miDrees);
    EXPECT_EQ(back->meIron, GradeIronMine::SECOND);
    EXPECT_EQ(back->miLenght, 55);
}

TEST_F(SkillsTest, ChangingTheDressRedoesTheAnimationSetsButNotTheValues) {
    engine::SceneObject* figure = Make("figure", canvas_);
    auto* machine = figure->AddComponent<engine::AnimStateMachine>();
    machine->controller = landtest::RabbitController();
    skills_->mAnimators = {machine};
    // One override set per dress, indices 0 to 4, so that a dress number picks its set directly.
    for (int i = 0; i < 5; ++i)
        skills_->mRabbitAnims.push_back(engine::AnimatorOverrideController::Over(machine->controller));
    skills_->updateDreesEquip(3);
    EXPECT_EQ(machine->overrideController, skills_->mRabbitAnims[3]);
    // updateDreesEquip() has switched the machine to set 3, yet the parameter is still 1.0. It
    // reaches 1.3 after AddDrees(3), which also saves the slot.
    EXPECT_FLOAT_EQ((*skills_->GetRabbitParameter())[1], 1.0f);
    skills_->AddDrees(3);
    EXPECT_FLOAT_EQ((*skills_->GetRabbitParameter())[1], 1.3f);
    EXPECT_EQ(Store().GetInt("MeDrees3", -1), 1);
    // A dress outside the table changes nothing and ends nothing.
    skills_->updateDreesEquip(9);
    skills_->AddDrees(9);
    EXPECT_FLOAT_EQ((*skills_->GetRabbitParameter())[1], 1.3f);
}

TEST_F(SkillsTest, ACollectedRadishFliesToTheHudIsCountedOnceAndReturnsHidden) {
    BuildHud();
    engine::SceneObject* group = Make("Radish", canvas_, {0, 0, 0});
    engine::SceneObject* r = Make("Radish0", group, {200, -150, 0});
    auto* sprite = r->AddComponent<engine::SpriteRenderer>();
    auto* radish = r->AddComponent<Radish>();
    Eng().Frame();
    radish->EatRadish();
    radish->EatRadish();  // during the flight: ignored
    EXPECT_FALSE(radish->mbFirst);
    // For the flight the radish hangs under the HUD node. Its own group and local position have to
    // be restored at the end, as checked below, or the group would come back with a gap.
    EXPECT_EQ(r->GetTransform()->Parent(), UIControl::This()->mRadishNode.Get());
    // mbFirst turning true again marks the end of the flight; the limit of 300 frames keeps a
    // stuck flight from hanging the test.
    ASSERT_TRUE(Eng().RunUntil([&] { return radish->mbFirst; }, 300));
    EXPECT_EQ(radish_->GetRadish(), 1);
    EXPECT_FALSE(sprite->Enabled());
    EXPECT_EQ(r->GetTransform()->Parent(), group->GetTransform());
    EXPECT_FLOAT_EQ(r->GetTransform()->LocalPosition().x, 200.f);
    radish->startUpdateRadish();
    EXPECT_TRUE(sprite->Enabled());

    // Already at or above -0.2 within the spot: counted on the first step.
    r->GetTransform()->SetParent(UIControl::This()->mRadishNode.Get(), false);
    // The radish is put on the node's origin first and then moved back to its group with its world
    // position kept, so it belongs to the group but already stands on the HUD spot.
    r->GetTransform()->SetLocalPosition({0, 0, 0});
    r->GetTransform()->SetParent(group->GetTransform(), true);
    radish->EatRadish();
    // No frame has run since EatRadish(), so the count must have gone up inside that call.
    EXPECT_EQ(radish_->GetRadish(), 2);
}

}  // namespace
