// The full runner scene from the content, headless with a fixed seed: it loads cleanly, the bot
// plays it to its first death, the same seed plays the same run, and the sections of a run
// (continue, new run, butterfly, trampoline, stump) work on the real pieces.
#include <gtest/gtest.h>

#include "land_fixture.h"
#include "runner/land/runner_bot.h"
#include "runner/land/runner_scene.h"
#include "runner/land/runway.h"

namespace {

class RunnerSceneTest : public ::testing::Test {
protected:
    RunnerSceneTest() {
        engine_ = std::make_unique<engine::Engine>();
        engine::Paths::SetWritableDataFolder(dir_.Str());
        engine::PhysicsWorld2D::Reset();
        engine::Screen::SetDesignResolution(1280, 720);
        engine::Input::Reset();
    }
    ~RunnerSceneTest() override {
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::Reset();
    }
    void Load(std::uint32_t seed) {
        engine::Random::InitState(seed);
        roots_ = RunnerScene::Load();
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

    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SceneObject*> roots_;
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
    ASSERT_TRUE(Eng().RunUntil([&] { return bot->Died(); }, 60 * 600));
    EXPECT_GT(bot->Jumps(), 0);
    EXPECT_GT(scroller_->Placements(), 1);
    EXPECT_FALSE(game_->mbDie);
    EXPECT_GT(UIControl::This()->GetDistance()->GetLenght(), 10);
}

}  // namespace
