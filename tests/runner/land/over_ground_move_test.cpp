// The ground scroller over a land of 40 pieces: recycling and the piece draws, the doors, the
// hand-overs (flight, water, revive, new run), speed bursts, pause, and the refusal of a land
// that lacks pieces.
#include <gtest/gtest.h>

#include <set>

#include "land_fixture.h"
#include "runner/land/barrier_breaking.h"
#include "runner/land/rabbit_sensors.h"

namespace {

using landtest::LandTest;

// Each test gets the full land, the distance tracker and a rabbit, but no settling frames, so the
// scroller has not moved yet when the test body starts.
class GroundTest : public LandTest {
protected:
    // The tracker needs runwayPanel_ from BuildLand and game_ from BuildGame, and the rabbit comes
    // last so that it can be linked to all of them.
    void SetUp() override {
        BuildCamera();
        BuildHud();
        BuildGame();
        BuildLand();
        BuildDistance(runwayPanel_);
        BuildRabbit();
        scroller_->mRabbitScript = rabbit_;
    }
    // Sets the panel's x and runs one frame without moving it.
    void PanelAt(float x) {
        // With the speed at 0 the scroller leaves the panel at exactly x but still does its
        // recycling check in that frame. The old speed comes back afterwards, so limits can be
        // tested to the pixel.
        const float speed = scroller_->mfSpeed;
        scroller_->mfSpeed = 0;
        runwayPanel_->SetLocalPosition({x, 0, 0});
        // The pieces jump under the rabbit; keep it standing so the run goes on.
        rabbit_->initialise();
        body_->SetVelocity({0, 0});
        scroller_->mGamePlay = true;
        Eng().Frame();
        scroller_->mfSpeed = speed;
    }
    // Runs until the next placement; returns the piece placed.
    int NextPlacement() {
        // FinallyWidth[2] holds the panel position that belongs to the last placement, and the
        // next one falls due 50 further left: with -1900 stored, the panel goes to -1950. The
        // result is simply the piece now ahead, so the caller relies on a placement having
        // happened.
        const int before = scroller_->FinallyWidth[2];
        PanelAt(static_cast<float>(before - 50));
        return Ahead();
    }
};

TEST_F(GroundTest, AfterANewRunTheFirstPieceIsDrawnAtFiftyUnitsAndStandsAt1900) {
    scroller_->renewRunway();
    EXPECT_EQ(Ahead(), 0);
    EXPECT_EQ(Behind(), -1);
    // One pixel short of the limit nothing may change; at exactly -50 the draw happens.
    PanelAt(-49);
    EXPECT_EQ(Behind(), -1);
    PanelAt(-50);
    // Piece 0 becomes the one behind and the drawn piece stands one piece width ahead. The stored
    // limit is the same width with a minus sign, because the panel moves left.
    EXPECT_EQ(Behind(), 0);
    EXPECT_NE(Ahead(), 0);
    EXPECT_FLOAT_EQ(PieceT(Ahead())->LocalPosition().x, 1900.f);
    EXPECT_TRUE(PieceT(Ahead())->Owner()->ActiveSelf());
    EXPECT_EQ(scroller_->FinallyWidth[2], -1900);
}

TEST_F(GroundTest, DrawsNeverRepeatThePieceAheadAndEachDoorIsPlacedOnceOnItsPieces) {
    // At 50 the panel moves 50 * 0.02 * 360 = 360 pixels a frame. As long as that speed holds,
    // 2500 frames cover 900000 pixels, or over 470 pieces, which leaves ample draws for both doors
    // to find one of their pieces.
    scroller_->mfSpeed = 50;
    std::vector<int> placed;
    engine::Transform* waterParent = nullptr;
    engine::Transform* timeParent = nullptr;
    for (int frame = 0; frame < 2500; ++frame) {
        const int before = Ahead();
        Eng().Frame();
        if (Ahead() != before) placed.push_back(Ahead());
        // Only the first parent of each door is kept, so the comparison after the loop shows
        // whether a door was moved again.
        if (!waterParent && scroller_->mWaterDoor->Owner()->ActiveSelf()) waterParent = scroller_->mWaterDoor->Parent();
        if (!timeParent && scroller_->mTimeDoor->Owner()->ActiveSelf()) timeParent = scroller_->mTimeDoor->Parent();
        rabbit_->initialise();  // keep the rabbit out of the way of the moving pieces
    }
    ASSERT_GT(placed.size(), 100u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Ordinary draws run from 0 up to but not including 35; the last five pieces are kept for
        // other uses.
        EXPECT_GE(placed[i], 0);
        EXPECT_LT(placed[i], 35);
        if (i > 0) EXPECT_NE(placed[i], placed[i - 1]) << i;
    }
    ASSERT_NE(waterParent, nullptr);
    ASSERT_NE(timeParent, nullptr);
    // "Piece" has five letters, so what follows is the number: "Piece31" gives 31.
    const int water = std::stoi(waterParent->Owner()->Name().substr(5));
    const int time = std::stoi(timeParent->Owner()->Name().substr(5));
    EXPECT_GE(water, 29);
    EXPECT_LE(water, 32);
    EXPECT_TRUE(time == 23 || time == 24);
    // Placed once: later eligible pieces never took them away.
    EXPECT_EQ(scroller_->mWaterDoor->Parent(), waterParent);
    EXPECT_EQ(scroller_->mTimeDoor->Parent(), timeParent);
    const float wx = scroller_->mWaterDoor->LocalPosition().x;
    // The water door has two possible places on its piece, the time door just one.
    EXPECT_TRUE(wx == 310.f || wx == 810.f);
    EXPECT_FLOAT_EQ(scroller_->mTimeDoor->LocalPosition().x, 810.f);
    EXPECT_FLOAT_EQ(scroller_->mTimeDoor->LocalPosition().y, -120.f);
}

TEST_F(GroundTest, TheSameSeedGivesTheSamePieces) {
    auto run = [&] {
        // A door placed by the first run would make the second start from another state, so both
        // go back under the runway and are switched off first.
        for (engine::Transform* door : {scroller_->mWaterDoor.Get(), scroller_->mTimeDoor.Get()}) {
            door->SetParent(runwayPanel_, false);
            door->Owner()->SetActive(false);
        }
        scroller_->renewRunway();
        std::vector<int> out;
        for (int i = 0; i < 30; ++i) out.push_back(NextPlacement());
        return out;
    };
    engine::Random::InitState(3);
    const auto a = run();
    // Seeding again right before the second run is what makes the draws comparable, since the
    // first run has used up random numbers.
    engine::Random::InitState(3);
    EXPECT_EQ(run(), a);
}

TEST_F(GroundTest, FlyToRunSwapsInPiece23OnlyStrictlyBetween50And1300) {
    struct Case {
        float distance;
        bool swapped;
    } cases[] = {{50, false}, {51, true}, {1299, true}, {1300, false}, {2000, false}};
    for (const Case& c : cases) {
        scroller_->renewRunway();
        NextPlacement();
        // The pieces are set by hand, 37 behind at 1000 and 5 ahead at 2900. With the panel at
        // -1000 - distance, the distance is how far the scroll has gone past piece 37: a panel at
        // -1051 gives 51.
        scroller_->LastDelNum[1] = 37;
        scroller_->LastNum[1] = 5;
        PieceT(37)->SetLocalPosition({1000, 0, 0});
        PieceT(5)->SetLocalPosition({2900, 0, 0});
        runwayPanel_->SetLocalPosition({-1000 - c.distance, 0, 0});
        scroller_->FlyToRun();
        EXPECT_FLOAT_EQ(scroller_->mfWater, c.distance);
        EXPECT_EQ(Ahead() == 23, c.swapped) << c.distance;
        // The swapped piece takes over the place of piece 5, so the run of ground stays unbroken.
        if (c.swapped) EXPECT_FLOAT_EQ(PieceT(23)->LocalPosition().x, 2900.f);
        EXPECT_TRUE(scroller_->mbWater);
        // The range for the next draw starts at 22 whether or not a piece was swapped in.
        EXPECT_EQ(scroller_->miStart, 22);
    }
}

TEST_F(GroundTest, OnlyTheFirstReturnFromAFlightDrawsOnePieceFrom22To24) {
    scroller_->initialiseLand();
    // During a flight the draws come from piece 37 upwards, which in a land of 40 leaves 37 to 39.
    EXPECT_GE(Ahead(), 37);
    for (int i = 0; i < 3; ++i) EXPECT_GE(NextPlacement(), 37);
    scroller_->FlyToRun();
    const int returnPiece = NextPlacement();
    EXPECT_GE(returnPiece, 22);
    EXPECT_LE(returnPiece, 24);
    EXPECT_EQ(scroller_->miWater, 1);
    // The narrow range serves a single draw. The placement after it puts the ordinary range of 0
    // to 35 back.
    NextPlacement();
    EXPECT_EQ(scroller_->miStart, 0);
    EXPECT_EQ(scroller_->miEnd, 35);
    // A later flight: the range is back to ordinary before the next draw.
    scroller_->initialiseLand();
    // miWater has counted the first return, so this time one placement is enough to clear mbWater
    // and restore the range.
    NextPlacement();
    scroller_->FlyToRun();
    NextPlacement();
    EXPECT_FALSE(scroller_->mbWater);
    EXPECT_EQ(scroller_->miStart, 0);
}

TEST_F(GroundTest, ADrawWithOneCandidateTakesItInsteadOfLoopingForever) {
    // The end is exclusive, so 5 is the only candidate, and it is also the piece ahead. The rule
    // against repeats has to give way here.
    scroller_->miStart = 5;
    scroller_->miEnd = 6;
    scroller_->LastNum[1] = 5;
    EXPECT_EQ(NextPlacement(), 5);
}

TEST_F(GroundTest, ANestedBurstKeepsTheFirstSavedSpeedAndEndsTheSpin) {
    scroller_->mfSpeed = 1.5f;
    scroller_->SpeedUp(6);
    Eng().RunFrames(25);
    // The second call comes half a second into the burst, when mfSpeed is already 6. Saving that
    // value would leave the run at burst speed for good, so mSpeed has to stay 1.5.
    scroller_->SpeedUp(6);
    EXPECT_FLOAT_EQ(scroller_->mSpeed, 1.5f);
    rabbit_->mbRotate = true;
    // Together with the 25 frames before, this is 1.02 s after the first call, and by then the
    // burst is over.
    Eng().RunFrames(26);
    EXPECT_FALSE(scroller_->mbSpeedUp);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, 1.5f);
    EXPECT_FALSE(rabbit_->mbRotate);
    // The chaser backed off during the burst and creeps up again after it.
    const float x = scroller_->A_Hua->LocalPosition().x;
    Eng().RunFrames(50);
    EXPECT_GT(scroller_->A_Hua->LocalPosition().x, x);
}

TEST_F(GroundTest, EqualSceneryTilesMoveEntryZero) {
    // Both tiles stand level, so neither is further behind and the tie has to fall to entry 0. It
    // goes to 4300, twice the tile spacing of 2150, while entry 1 stays.
    scroller_->ScenerySub[0]->SetLocalPosition({0, 0, 0});
    scroller_->ScenerySub[1]->SetLocalPosition({0, 0, 0});
    scroller_->mfSpeed = 0;
    scroller_->Scenery->SetLocalPosition({-2200, 0, 0});
    Eng().Frame();
    EXPECT_FLOAT_EQ(scroller_->ScenerySub[0]->LocalPosition().x, 4300.f);
    EXPECT_FLOAT_EQ(scroller_->ScenerySub[1]->LocalPosition().x, 0.f);
    EXPECT_EQ(scroller_->FinallyWidth[0], -4300);
}

TEST_F(GroundTest, RadishGroupsAfterANewRunAndTheReviveAndWaterLayouts) {
    // A new run puts piece 0 under the rabbit, so its radish group is the one to be hidden and
    // shown.
    scroller_->renewRunway();
    scroller_->closeRadish();
    EXPECT_FALSE(PieceT(0)->Find("Radish")->Owner()->ActiveSelf());
    scroller_->recoverRadish();
    EXPECT_TRUE(PieceT(0)->Find("Radish")->Owner()->ActiveSelf());

    NextPlacement();
    const int ahead = Ahead();
    const float p0 = PieceT(0)->LocalPosition().x, p1 = PieceT(ahead)->LocalPosition().x;
    // A revive swaps both visible pieces, 24 for the one behind and 23 for the one ahead. The new
    // ones take over the old positions and the old ones are switched off, so the ground does not
    // jump.
    scroller_->reviveRabbit();
    EXPECT_EQ(Behind(), 24);
    EXPECT_EQ(Ahead(), 23);
    EXPECT_FLOAT_EQ(PieceT(24)->LocalPosition().x, p0);
    EXPECT_FLOAT_EQ(PieceT(23)->LocalPosition().x, p1);
    EXPECT_FALSE(PieceT(0)->Owner()->ActiveSelf());

    // Piece 24, which was behind after the revive, is now used ahead, so its position has to be
    // set afresh to 1900.
    scroller_->initialiseWater();
    EXPECT_EQ(Behind(), 36);
    EXPECT_EQ(Ahead(), 24);
    EXPECT_FLOAT_EQ(PieceT(24)->LocalPosition().x, 1900.f);
    // mWaterToLand is off while the water layout stands and comes back with dieInitialise.
    EXPECT_FALSE(scroller_->mWaterToLand->Enabled());
    scroller_->dieInitialise();
    EXPECT_TRUE(scroller_->mWaterToLand->Enabled());
}

TEST_F(GroundTest, PauseStopsTheRunwayAndTheCountButNotTheChaser) {
    scroller_->mfSpeed = 2;
    Eng().RunFrames(30);
    EXPECT_LT(runwayPanel_->LocalPosition().x, 0.f);
    // Pausing holds the panel and the distance count, but the chaser keeps creeping closer and the
    // rabbit's component stays enabled.
    game_->GamePuase();
    const float x = runwayPanel_->LocalPosition().x;
    const float chaser = scroller_->A_Hua->LocalPosition().x;
    const int shown = distance_->miLength;
    Eng().RunFrames(30);
    EXPECT_FLOAT_EQ(runwayPanel_->LocalPosition().x, x);
    EXPECT_EQ(distance_->miLength, shown);
    EXPECT_GT(scroller_->A_Hua->LocalPosition().x, chaser);
    EXPECT_TRUE(rabbit_->Enabled());
    game_->GameSatrt();
    Eng().RunFrames(5);
    EXPECT_LT(runwayPanel_->LocalPosition().x, x);
    // The speed moves the runway 360 pixels per unit per second.
    const float before = runwayPanel_->LocalPosition().x;
    Eng().Frame();
    // At speed 2 one frame moves the panel by 2 * 0.02 * 360 = 14.4 pixels.
    EXPECT_NEAR(before - runwayPanel_->LocalPosition().x, 2.f * 0.02f * 360.f, 0.01f);
}

TEST_F(GroundTest, ObstaclesBreakOnceTripAndResetWithTheirPiece) {
    // obs/rock (picture) / {barrier, trip, broken}; the break effect at the root's path.
    engine::SceneObject* piece = PieceT(0)->Owner();
    // The obstacle's name and that of the effects object must match, as the effect is found by
    // path and not by a link set here.
    engine::SceneObject* rock = Make("rock", Make("obs", piece), {300, -200, 0});
    rock->AddComponent<engine::SpriteRenderer>();
    engine::SceneObject* broken = Make("broken", rock);
    broken->SetActive(false);
    engine::SceneObject* trip = Make("trip", rock);
    trip->SetTag("Trip");
    auto* tripBox = Box<engine::BoxCollider2D>(trip, {60, 30}, true);
    engine::SceneObject* barrier = Make("barrier", rock);
    barrier->SetTag("Obstacle");
    barrier->AddComponent<engine::PolygonCollider2D>();
    engine::SceneObject* effects = Make("rock", Make("GameScene", Make("Anchor1", Make("Camera", canvas_))));
    auto* particles = effects->AddComponent<ParticleScript>();
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject* e = Make("fx" + std::to_string(i), effects);
        e->SetActive(false);
        particles->RockParticle.emplace_back(e);
    }
    auto* b = barrier->AddComponent<BarrierBreaking>();
    b->meGranule = Granule::WALL;
    b->mSonSprite = broken;
    b->mcDieCollider = tripBox;
    auto* relay = trip->AddComponent<BarrierDieCollider>();
    auto* runway = piece->GetComponent<::Runway>();
    // The piece reaches its obstacles through this list, so an obstacle missing from it would not
    // be reset with the piece.
    runway->mBarriers.emplace_back(b);
    // One frame lets the obstacle look up its effects before the test uses them.
    Eng().Frame();
    ASSERT_EQ(b->mParticleScript.Get(), particles);

    // The second call must do nothing: one effect is shown, not two, and it is the last entry of
    // the list.
    b->startBrokenEffect();
    b->startBrokenEffect();
    EXPECT_EQ(particles->Shown(), 1);
    EXPECT_TRUE(particles->RockParticle[2]->ActiveSelf());
    EXPECT_FALSE(rock->GetComponent<engine::SpriteRenderer>()->Enabled());
    EXPECT_TRUE(broken->ActiveSelf());
    // The effect goes out by itself within 51 frames, or 1.02 s.
    Eng().RunFrames(51);
    EXPECT_FALSE(particles->RockParticle[2]->ActiveSelf());

    // A trip switches off the trip box and the barrier's own collider along with killing the
    // rabbit, so neither can be hit a second time.
    relay->startDieRabbit();
    EXPECT_TRUE(rabbit_->mbDie);
    EXPECT_FALSE(tripBox->Enabled());
    EXPECT_FALSE(barrier->GetComponent<engine::PolygonCollider2D>()->Enabled());

    // Resetting the piece undoes the break and the trip together, so the piece can be used again
    // later in the run.
    runway->UpdateGameObject();
    EXPECT_TRUE(b->mbCollider);
    EXPECT_TRUE(tripBox->Enabled());
    EXPECT_FALSE(broken->ActiveSelf());
    EXPECT_TRUE(rock->GetComponent<engine::SpriteRenderer>()->Enabled());
}

// Derived from LandTest directly, because GroundTest would already have built the full land.
class ShortLandTest : public LandTest {};

TEST_F(ShortLandTest, ALandWithTooFewPiecesIsRefusedWithAClearError) {
    BuildCamera();
    BuildHud();
    BuildGame();
    // One piece short of the required number is the closest case that must be refused.
    BuildLand(39);
    EXPECT_FALSE(scroller_->Usable());
    EXPECT_TRUE(log_.Contains("the runway needs 40 pieces, the scene has 39"));
    // A refused land must stay put: the panel does not move, and the run of frames shows that
    // nothing else fails without a rabbit.
    Eng().RunFrames(10);
    EXPECT_FLOAT_EQ(runwayPanel_->LocalPosition().x, 0.f);
}

}  // namespace
