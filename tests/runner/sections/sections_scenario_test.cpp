// The full runner scene from the content, headless with a fixed seed, through its doors: land,
// the water door, swimming until the shark's bite throws the rabbit back onto the land; land,
// the time door, the sky's stay and the fall back onto the land. The distance follows the
// section's track all the way.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/land/land_fixture.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runner_scene.h"
#include "runner/sky/control_time_door.h"
#include "runner/sky/over_radish_move.h"
#include "runner/sky/sky_to_land.h"
#include "runner/water/control_collide_w.h"
#include "runner/water/over_water_move.h"
#include "runner/water/shark_script.h"
#include "runner/water/water_rabbit_character.h"

namespace {

// Each test builds a whole engine and loads the scene through Load(). The writable folder is
// pointed at a temporary directory before the scene loads, so saved progress from elsewhere cannot
// change the run.
class SectionsScenarioTest : public ::testing::Test {
protected:
    SectionsScenarioTest() {
        engine_ = std::make_unique<engine::Engine>();
        engine::Paths::SetWritableDataFolder(dir_.Str());
        RunnerLayout::Use(true);
    }
    ~SectionsScenarioTest() override {
        // Members are destroyed after this body ends, so the engine is released by hand first.
        // Otherwise the shared physics world and screen would be reset while the engine still
        // existed.
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::Reset();
    }
    void Load(std::uint32_t seed) {
        // The seed is set before the scene loads, so that random draws made during loading repeat
        // as well.
        engine::Random::InitState(seed);
        roots_ = RunnerScene::Load();
        ASSERT_EQ(roots_.size(), 1u);
        EXPECT_EQ(log_.Count(engine::LogType::Error), 0)
            << (log_.Messages().empty() ? "" : log_.Messages().front().text);
        game_ = GamePlayControl::This();
        ASSERT_NE(game_, nullptr);
        scroller_ = game_->mGroundOver.Get();
        rabbit_ = game_->mRabbit.Get();
        // The game control holds the water, swimmer and sky through other pointer types. A wrong
        // component gives null here and is caught by the assertion below.
        water_ = dynamic_cast<OverWaterMove*>(game_->mWaterOver.Get());
        swimmer_ = dynamic_cast<WaterRabbitCharacter*>(game_->mwRabbit.Get());
        sky_ = dynamic_cast<OverRadishMove*>(game_->mRadishOver.Get());
        ASSERT_TRUE(scroller_ && rabbit_ && water_ && swimmer_ && sky_);
        distance_ = UIControl::This()->GetDistance();
        // Each reported death is collected, so an empty list at the end shows that the section
        // changes did not kill the rabbit along the way.
        UIControl::This()->OnDieNumber([this](int d) { deaths_.push_back(d); });
        bot_ = roots_[0]->AddComponent<RunnerBot>();
    }
    engine::Engine& Eng() { return *engine_; }
    // Puts a door the scroller has placed (or would place) under the running rabbit.
    void DoorUnderRabbit(engine::Transform* door) {
        // The parent is switched on too, because a door under an inactive parent takes no part in
        // the physics. Only x is changed, to just ahead of the rabbit; the door keeps its height
        // and depth.
        door->Owner()->SetActive(true);
        door->Parent()->Owner()->SetActive(true);
        const engine::Vector3 p = door->Position();
        door->SetPosition({rabbit_->GetTransform()->Position().x + 0.05f, p.y, p.z});
    }
    // The distance reads the track that the section flags choose.
    void ExpectTrack(engine::Transform* track, const char* what) {
        const float before = track->LocalPosition().x;
        Eng().Frame();
        // The distance reads the track in the frame, before or after the track's own move.
        const float after = track->LocalPosition().x;
        // The casts cut off fractions and one unit is allowed at either end. With the track going
        // from -100.4 to -103.9 in the frame, distances from -104 to -99 pass.
        EXPECT_GE(distance_->miDistance, static_cast<int>(std::min(before, after)) - 1) << what;
        EXPECT_LE(distance_->miDistance, static_cast<int>(std::max(before, after)) + 1) << what;
    }

    // The folder and the log capture are declared before the engine, so they are destroyed after
    // it.
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SceneObject*> roots_;
    GamePlayControl* game_ = nullptr;
    OverGroundMove* scroller_ = nullptr;
    RabbitCharacter* rabbit_ = nullptr;
    OverWaterMove* water_ = nullptr;
    WaterRabbitCharacter* swimmer_ = nullptr;
    OverRadishMove* sky_ = nullptr;
    RoleDistance* distance_ = nullptr;
    RunnerBot* bot_ = nullptr;
    std::vector<int> deaths_;
};

TEST_F(SectionsScenarioTest, LandWaterDoorSwimBiteAndBackOnLand) {
    Load(21);
    Eng().RunFrames(60);
    ExpectTrack(distance_->mtRunway.Get(), "land");
    DoorUnderRabbit(scroller_->mWaterDoor.Get());
    ASSERT_TRUE(Eng().RunUntil([&] { return !distance_->mbDistance; }, 60)) << "the rabbit meets the water door";
    engine::SceneObject* waterRoot = water_->Owner();
    EXPECT_TRUE(waterRoot->ActiveSelf());
    // The rabbit and the swimmer change places at the door itself, while the land stays on a
    // little longer; that is why the land is checked after 40 more frames.
    EXPECT_FALSE(rabbit_->Owner()->ActiveSelf());
    EXPECT_TRUE(swimmer_->Owner()->ActiveInHierarchy());
    Eng().RunFrames(40);
    EXPECT_FALSE(scroller_->Owner()->ActiveSelf()) << "the land goes half a second after the door";
    ExpectTrack(distance_->mtWater.Get(), "water");
    EXPECT_TRUE(water_->Usable());
    EXPECT_GE(water_->index, 1) << "the first fish group stands in the water";

    // Swim until the shark has the rabbit; the bot taps now and then, like a player.
    SharkScript* shark = water_->mgShark.Get();
    ASSERT_NE(shark, nullptr);
    // The door switched the rabbit's object off, so its coming back on is the sign of the throw.
    // The limit is 7200 frames, since the moment of the bite depends on random draws.
    const bool bitten = Eng().RunUntil([&] { return rabbit_->Owner()->ActiveSelf(); }, 60 * 120);
    ASSERT_TRUE(bitten) << "shark at " << shark->GetTransform()->LocalPosition().x << ", bites drawn "
                        << shark->Bites();
    EXPECT_GT(shark->Bites(), 0);
    EXPECT_TRUE(distance_->mbDistance);
    EXPECT_TRUE(scroller_->Owner()->ActiveSelf());
    EXPECT_FALSE(swimmer_->Owner()->ActiveSelf());
    ExpectTrack(distance_->mtRunway.Get(), "back on land");
    Eng().RunFrames(70);
    EXPECT_FALSE(waterRoot->ActiveSelf()) << "the water closes a second after the throw";
    // The swimmer has to be playable again by now, or a second visit to the water would start with
    // it stopped.
    EXPECT_TRUE(swimmer_->mGamePlay);
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->mbGround; }, 300)) << "the rabbit lands on the runway";
    EXPECT_TRUE(deaths_.empty());
    // Exact equality is meant: the shark is put back on its stored starting x.
    EXPECT_EQ(shark->GetTransform()->LocalPosition().x, shark->m3Shark.x);
}

TEST_F(SectionsScenarioTest, LandTimeDoorSkyTimerAndBackOnLand) {
    Load(22);
    Eng().RunFrames(60);
    DoorUnderRabbit(scroller_->mTimeDoor.Get());
    ASSERT_TRUE(Eng().RunUntil([&] { return !distance_->mbRadish; }, 60));
    SkyToLand* stay = sky_->Owner()->GetComponent<SkyToLand>();
    ASSERT_NE(stay, nullptr);
    EXPECT_TRUE(sky_->Owner()->ActiveSelf());
    // 1.2 is the rainbow value of a fresh record, and it sets the length of the stay: 121 ticks of
    // 0.2 s, about 24 seconds.
    EXPECT_FLOAT_EQ(stay->RainbowTime, 1.2f);
    Eng().RunFrames(30);
    EXPECT_FALSE(scroller_->Owner()->ActiveSelf());
    ExpectTrack(distance_->mtRadish.Get(), "sky");
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->mbGround; }, 300)) << "the rabbit runs on the sky road";
    // Read before the long wait, so the growth checked after the landing comes from the stay in
    // the sky.
    const int length = distance_->GetLenght();
    // 121 ticks of 0.2 s.
    ASSERT_TRUE(Eng().RunUntil([&] { return stay->Landings() == 1; }, 60 * 30));
    EXPECT_GT(distance_->GetLenght(), length) << "the distance kept counting in the sky";
    EXPECT_TRUE(scroller_->Owner()->ActiveSelf());
    EXPECT_TRUE(distance_->mbRadish);
    ExpectTrack(distance_->mtRunway.Get(), "back on land");
    Eng().RunFrames(50);

    EXPECT_FALSE(sky_->Owner()->ActiveSelf());
    // The door was pushed onto the rabbit by hand and the land has been switched off and on since;
    // it must still have handed over just once.
    EXPECT_EQ(scroller_->mTimeDoor->GetComponent<ControlTimeDoor>()->Entries(), 1);
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->mbGround; }, 300)) << "the rabbit lands on the runway";
    EXPECT_TRUE(deaths_.empty());
}

}  // namespace
