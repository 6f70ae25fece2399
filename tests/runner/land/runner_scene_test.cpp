// The full runner scene from the content, headless with a fixed seed: it loads cleanly, the bot
// plays it to its first death, the same seed plays the same run, and the sections of a run
// (continue, new run, butterfly, trampoline, stump) work on the real pieces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/asset/sprite.h"
#include "land_fixture.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_death_screen.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runner_scene.h"
#include "runner/land/runway.h"

namespace {

// Loads the whole runner scene into a fresh engine for each test and keeps shortcuts to the
// controller, the scroller and the rabbit. A test calls Load() first, since the pointers are null
// and roots_ is empty until then, and may add the bot to play.
class RunnerSceneTest : public ::testing::Test {
protected:
    RunnerSceneTest() {
        engine_ = std::make_unique<engine::Engine>();
        engine::Paths::SetWritableDataFolder(dir_.Str());
        RunnerLayout::Use(true);
    }
    ~RunnerSceneTest() override {
        // The engine goes first, while the physics world and the screen its objects use are still
        // as they were; the resets then leave nothing for the next test.
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::Reset();
    }
    // Returns void because the ASSERT macros need it, which is also why loading is not done in the
    // constructor.
    void Load(std::uint32_t seed, const std::string& art = {}) {
        // Seeded before loading, so that random choices made during the load repeat as well.
        engine::Random::InitState(seed);
        roots_ = RunnerScene::Load(art);
        ASSERT_EQ(roots_.size(), 1u);
        game_ = GamePlayControl::This();
        ASSERT_NE(game_, nullptr);
        scroller_ = game_->mGroundOver.Get();
        rabbit_ = game_->mRabbit.Get();
        ASSERT_NE(scroller_, nullptr);
        ASSERT_NE(rabbit_, nullptr);
    }
    engine::Engine& Eng() { return *engine_; }
    RunnerBot* AddBot() { return roots_[0]->AddComponent<RunnerBot>(); }

    // Declared before engine_, so the folder and the log capture outlive it.
    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SceneObject*> roots_;
    // Not owned: these point into the loaded scene and end with the engine.
    GamePlayControl* game_ = nullptr;
    OverGroundMove* scroller_ = nullptr;
    RabbitCharacter* rabbit_ = nullptr;
};

TEST_F(RunnerSceneTest, TheSceneLoadsCleanlyAndTheBotPlaysToItsFirstDeath) {
    Load(7);
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0) << (log_.Messages().empty() ? "" : log_.Messages().front().text);
    EXPECT_TRUE(scroller_->Usable());
    EXPECT_EQ(scroller_->RunwaySub.size(), 40u);
    EXPECT_EQ(SkillsToControl::This()->GetLife(), 99);
    RunnerBot* bot = AddBot();
    Eng().RunFrames(60);
    EXPECT_TRUE(rabbit_->mbGround);
    // 36000 frames is only an upper limit; the wait ends at the first death.
    ASSERT_TRUE(Eng().RunUntil([&] { return bot->Died(); }, 60 * 600));
    EXPECT_GT(bot->Jumps(), 0);
    EXPECT_GT(scroller_->Placements(), 1);
    EXPECT_FALSE(game_->mbDie);
    EXPECT_GT(UIControl::This()->GetDistance()->GetLenght(), 10);
}

TEST_F(RunnerSceneTest, ADeathEndsTheRunOnceThenContinueAndANewRunPlayOn) {
    Load(5);
    std::vector<int> deaths;
    UIControl::This()->OnDieNumber([&](int d) { deaths.push_back(d); });
    RunnerBot* bot = AddBot();
    ASSERT_TRUE(Eng().RunUntil([&] { return bot->Died(); }, 60 * 600));
    Eng().RunFrames(120);  // the dying rabbit reports on further frames; the run ended once
    ASSERT_EQ(deaths.size(), 1u);
    // The bot may end either way, so both die numbers are accepted.
    EXPECT_TRUE(deaths[0] == 1 || deaths[0] == 2);

    game_->startSceneRun();
    // A continue leaves 23 here and a new run leaves 0, which tells the two restarts apart.
    EXPECT_EQ(scroller_->LastNum[1], 23);
    EXPECT_EQ(scroller_->LastDelNum[1], 24);
    Eng().RunFrames(120);
    EXPECT_TRUE(rabbit_->mbGround);
    EXPECT_FALSE(rabbit_->mbDieTag);
    EXPECT_TRUE(scroller_->mGamePlay);

    game_->renewGame();
    RoleDistance* distance = UIControl::This()->GetDistance();
    EXPECT_EQ(UIControl::This()->GetRadish()->GetRadish(), 0);
    EXPECT_EQ(scroller_->LastNum[1], 0);
    Eng().RunFrames(300);
    EXPECT_GT(distance->GetLenght(), 0);
    EXPECT_TRUE(game_->mbDie);
}

TEST_F(RunnerSceneTest, AFullBarLetsTheBotSpinThroughWithASpeedBurst) {
    Load(9);
    RunnerBot* bot = AddBot();
    Eng().RunFrames(30);
    RadishControl* radish = UIControl::This()->GetRadish();
    for (int i = 0; i < 12; ++i) radish->AddRadish();
    // Read before the burst, to check that exactly this speed comes back after it.
    const float speed = scroller_->mfSpeed;
    ASSERT_TRUE(Eng().RunUntil([&] { return scroller_->mbSpeedUp; }, 120));
    EXPECT_EQ(bot->Spins(), 1);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, 6.f);
    EXPECT_EQ(radish->miRadish, 0);
    ASSERT_TRUE(Eng().RunUntil([&] { return !rabbit_->mbRotate; }, 200));
    // The spin ends before the burst does, so the scroller gets more frames to return to its old
    // speed.
    Eng().RunFrames(90);
    EXPECT_FLOAT_EQ(scroller_->mfSpeed, speed);
}

TEST_F(RunnerSceneTest, TheButterflyFlightSwitchesToFlightPiecesAndEndsAtAnObstacle) {
    Load(3);
    Eng().RunFrames(30);
    engine::SceneObject* butterfly = scroller_->RunwaySub[15]->Find("butterfly")->Owner();
    // Started by a direct call, so the test does not depend on the run reaching piece 15.
    rabbit_->StartButterfly(butterfly->GetTransform());
    EXPECT_TRUE(rabbit_->mFit);
    EXPECT_GE(scroller_->LastNum[1], 37);
    EXPECT_NEAR(scroller_->mfSpeed, 1.2f, 1e-5f);
    EXPECT_TRUE(UIControl::This()->GetRadish()->mbWater);
    // Cleared for the flight and set again after it, opposite to the radish counter's mbWater.
    EXPECT_FALSE(rabbit_->mRadishCollider->mbDie);
    // Flight pieces carry obstacles: the first one met throws the rabbit out of the flight.
    ASSERT_TRUE(Eng().RunUntil([&] { return !rabbit_->mFit; }, 60 * 30));
    // The flight may end over land or water, depending on the scroller's state: the start is 0 on
    // land and 22 in the water.
    EXPECT_EQ(scroller_->miStart, 0 + (scroller_->mbWater ? 22 : 0));
    EXPECT_NEAR(scroller_->mfSpeed, 1.f, 1e-4f);
    EXPECT_TRUE(rabbit_->mRadishCollider->mbDie);
    EXPECT_FALSE(UIControl::This()->GetRadish()->mbWater);
}

TEST_F(RunnerSceneTest, TrampolineStumpAndChaserActOnTheRabbit) {
    Load(4);
    Eng().RunFrames(30);
    const float x = rabbit_->GetTransform()->Position().x;
    // Brings a piece's part to the rabbit. The parent is switched on too, because a part under an
    // inactive parent stays inactive. Only x changes, so the part keeps the height the scene gave
    // it.
    auto under = [&](engine::Transform* t) {
        t->Owner()->SetActive(true);
        t->Parent()->Owner()->SetActive(true);
        engine::Vector3 p = t->Position();
        t->SetPosition({x, p.y, p.z});
    };
    // The ground has to stand still, or the parts would scroll away from the x taken above.
    scroller_->mGamePlay = false;
    engine::Transform* tram = scroller_->RunwaySub[6]->Find("trampoline");
    under(tram);
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->mbJump; }, 30));
    Eng().RunFrames(2);
    EXPECT_GT(rabbit_->mRigid->Velocity().y, 3.f);
    // Switched off with its whole piece, so the falling rabbit meets the ground and is not thrown
    // up again.
    tram->Parent()->Owner()->SetActive(false);
    Eng().RunUntil([&] { return rabbit_->mbGround && !rabbit_->mbFirst; }, 300);

    // The stump's piece far ahead, so that only what is moved under the rabbit touches it.
    scroller_->RunwaySub[11]->SetLocalPosition({6000, 0, 0});
    engine::Transform* stump = scroller_->RunwaySub[11]->Find("stump");
    under(stump);
    // Touching the stump turns the rabbit's script off and hides its picture; the exit below has
    // to undo both.
    ASSERT_TRUE(Eng().RunUntil([&] { return !rabbit_->Enabled(); }, 30));
    EXPECT_FALSE(rabbit_->mRabbit->ActiveSelf());
    engine::Transform* over = scroller_->RunwaySub[11]->Find("stumpover");
    // The stump goes before the exit arrives, so it cannot take the rabbit in again.
    stump->Owner()->SetActive(false);
    over->SetPosition({x, over->Position().y, 0});
    // The plate put under it threw the rabbit up a little; it comes down on the exit.
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit_->Enabled(); }, 120));
    EXPECT_TRUE(rabbit_->mRabbit->ActiveSelf());
    scroller_->RunwaySub[11]->Owner()->SetActive(false);

    std::vector<int> deaths;
    UIControl::This()->OnDieNumber([&](int d) { deaths.push_back(d); });
    // The chaser is put right on the rabbit, at its current height, so they touch without a chase.
    // This end reports 1, whereas RabbitDeath2() gives the "Crashed!" title that belongs to 2.
    scroller_->A_Hua->SetPosition({x, rabbit_->GetTransform()->Position().y, 0});
    ASSERT_TRUE(Eng().RunUntil([&] { return !deaths.empty(); }, 30));
    EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST_F(RunnerSceneTest, TheEndScreenFollowsTheRunAndAGoneScreenHearsNothing) {
    Load(6);
    auto* screen = engine::SceneObject::Find("Canvas/DeathScreen")->GetComponent<RunnerDeathScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->Shown());
    RunnerBot* bot = AddBot();
    ASSERT_TRUE(Eng().RunUntil([&] { return bot->Died(); }, 60 * 600));
    EXPECT_TRUE(screen->Shown());
    // Die number 2 gives the crash title and the other end gives "Game over!", so the check holds
    // however the bot died.
    EXPECT_EQ(screen->title->GetText(), bot->DieNumber() == 2 ? "Crashed!" : "Game over!");
    screen->Revive();
    EXPECT_FALSE(screen->Shown());
    EXPECT_TRUE(game_->mbDie);
    // A second death after the revive must bring the screen back, so reviving cannot have dropped
    // its listener.
    rabbit_->RabbitDeath2();
    EXPECT_TRUE(screen->Shown());
    EXPECT_EQ(screen->title->GetText(), "Crashed!");
    // A new run started elsewhere (a script) takes the screen away too.
    game_->renewGame();
    EXPECT_FALSE(screen->Shown());

    // Gone with its object, the screen is no longer told of the run's end.
    engine::Destroy(screen->Owner());
    // Gives the destruction time to finish before the next death is reported.
    Eng().RunFrames(2);
    rabbit_->RabbitDeath2();
    Eng().RunFrames(2);
    EXPECT_FALSE(game_->mbDie);
    // A listener that throws is caught and logged, so a call into the gone screen could pass
    // unnoticed but for this count.
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

// The content's art folder, copied where a test may spoil it.
std::filesystem::path CopyOfTheArt(const testsupport::TempDir& dir) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    // The empty path tells the caller that the variable is not set; the tests assert on it before
    // loading.
    if (!source) return {};
    const std::filesystem::path art = dir.Path() / "Art";
    // Without the recursive option this creates the target folder and copies only the files
    // directly inside the source.
    std::filesystem::copy(std::filesystem::path(source) / "content/Runner/Art", art);
    return art;
}

TEST_F(RunnerSceneTest, EveryPictureIsDrawnThroughItsSpriteFileOneTexturePixelPerCanvasPixel) {
    const auto art = CopyOfTheArt(dir_);
    ASSERT_FALSE(art.empty()) << "TORVANE_SOURCE_DIR is not set";
    Load(7, art.string());
    EXPECT_EQ(log_.Count(engine::LogType::Warning) + log_.Count(engine::LogType::Error), 0)
        << log_.Messages().front().text;
    const auto renderers = roots_[0]->GetComponentsInChildren<engine::SpriteRenderer>(true);
    // Guards the loop below, which would pass without checking anything if no renderers were
    // found.
    ASSERT_GT(renderers.size(), 100u);
    for (const auto* r : renderers) {
        // Fatal, because the next checks read through the sprite pointer.
        ASSERT_NE(r->sprite, nullptr) << r->Owner()->Name();
        EXPECT_EQ(r->sprite->PixelsPerUnit(), 1) << r->Owner()->Name();
        // At one pixel per unit the sprite's width must equal its texture's width; a sprite cut
        // from part of a wider texture would fail here.
        EXPECT_EQ(r->sprite->Size().x, static_cast<float>(r->sprite->Texture()->Width())) << r->Owner()->Name();
    }
    // The rabbit's picture is made at its size on the canvas.
    const auto* rabbit = engine::SceneObject::Find("Canvas/Game/Play/RabbitRoot/Rabbit");
    ASSERT_NE(rabbit, nullptr);
    EXPECT_EQ(rabbit->GetComponent<engine::SpriteRenderer>()->sprite->Size(), (engine::Vector2{80, 100}));
}

TEST_F(RunnerSceneTest, ABrokenSpriteFileIsNamedInTheLogAndOnlyItsObjectsGoWithoutAPicture) {
    const auto art = CopyOfTheArt(dir_);
    ASSERT_FALSE(art.empty()) << "TORVANE_SOURCE_DIR is not set";
    // Not JSON, and a picture that is not there.
    dir_.Write("Art/radish_40x40.sprite", "{\"texture\": ");
    dir_.Write("Art/chaser_80x100.sprite", R"({"texture": "pebble.png", "pixelsPerUnit": 1})");
    // Loaded only after both files in the copy are overwritten, so the load meets the broken ones
    // and the source folder stays untouched.
    Load(7, art.string());
    EXPECT_TRUE(log_.Contains("radish_40x40.sprite")) << "the broken sprite file";
    EXPECT_TRUE(log_.Contains("chaser_80x100.sprite")) << "the sprite file whose picture is missing";
    EXPECT_TRUE(log_.Contains("pebble.png"));
    // The object itself must still be found: a broken sprite file costs it the picture, not its
    // place in the scene.
    EXPECT_EQ(engine::SceneObject::Find("Canvas/HUD/RadishNode")->GetComponent<engine::SpriteRenderer>()->sprite,
              nullptr);
    const auto* chaser = engine::SceneObject::Find("Canvas/Game/Play/SceneOverall/LandOverall/a_hua");
    ASSERT_NE(chaser, nullptr);
    EXPECT_EQ(chaser->GetComponent<engine::SpriteRenderer>()->sprite, nullptr);
    const auto* rabbit = engine::SceneObject::Find("Canvas/Game/Play/RabbitRoot/Rabbit");
    EXPECT_NE(rabbit->GetComponent<engine::SpriteRenderer>()->sprite, nullptr) << "the other pictures are there";
    // The scene still plays.
    Eng().RunFrames(60);
    EXPECT_TRUE(rabbit_->mbGround);
}

}  // namespace
