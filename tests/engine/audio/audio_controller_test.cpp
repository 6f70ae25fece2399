// The audio library on the silent output: items by name in their categories, the one music
// stream, voices attached to an object going with it, pauses by category, and nothing at all
// while there is no controller.
#include "engine/audio/audio_controller.h"

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "support/audio_tree.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioController;
using testsupport::MusicClip;

// Adds the silent output to the engine fixture, so a test can read what would be heard. The
// pointer is to an object handed out by FreshSilentAudio, which this class does not delete.
class AudioControllerTest : public testsupport::EngineTest {
protected:
    void SetUp() override { silent_ = &testsupport::FreshSilentAudio(); }
    // The base teardown goes first and the reset second, so whatever the engine still does to the
    // output while it is torn down is cleared too and cannot reach the next test.
    void TearDown() override {
        EngineTest::TearDown();
        silent_->Reset();
    }
    engine::SilentAudio* silent_ = nullptr;
};

TEST_F(AudioControllerTest, WithoutAControllerNothingPlaysAndNothingIsMade) {
    EXPECT_FALSE(AudioController::DoesInstanceExist());
    EXPECT_FALSE(AudioController::Play("menu"));
    AudioController::StopAll();
    AudioController::PauseCategory("Music");
    EXPECT_EQ(AudioController::GetCategory("Music"), nullptr);
    // Asked a second time because any of the calls above could have made a controller on demand.
    EXPECT_FALSE(AudioController::DoesInstanceExist());
    EXPECT_EQ(MusicClip(), "");
}

TEST_F(AudioControllerTest, OneMusicAtATimeAndVoicesOfTheirOwn) {
    testsupport::MakeAudioController();
    ASSERT_TRUE(AudioController::Play("menu"));
    ASSERT_TRUE(AudioController::Play("battle"));
    EXPECT_EQ(AudioController::CurrentMusic(), "battle");
    EXPECT_EQ(MusicClip(), "battle.ogg");
    EXPECT_FALSE(AudioController::IsPlaying("menu")) << "the new music replaced it";
    ASSERT_TRUE(AudioController::Play("click"));
    ASSERT_TRUE(AudioController::Play("coin"));
    // Four items have started by now, but only click and coin count: music has its own stream and
    // takes no voice.
    EXPECT_EQ(silent_->Voices().size(), 2u);
    EXPECT_FALSE(AudioController::Play("nothing"));
    EXPECT_EQ(log_.Count(engine::LogType::Warning, "audio: no item \"nothing\""), 1);

    // Pausing the music's category holds the music, not the sounds; everything pauses all.
    AudioController::PauseCategory("Music");
    EXPECT_FALSE(silent_->MusicPlaying());
    for (const auto& [id, v] : silent_->Voices()) EXPECT_FALSE(v.paused);
    // Held music and finished music both read as not playing on the output. Running frames here
    // gives the controller the chance to mix the two up and drop the name.
    Eng().RunFrames(2);
    EXPECT_EQ(AudioController::CurrentMusic(), "battle") << "held music has not ended";
    AudioController::UnpauseCategory("Music");
    EXPECT_TRUE(silent_->MusicPlaying());
    AudioController::PauseAll();
    EXPECT_FALSE(silent_->MusicPlaying());
    for (const auto& [id, v] : silent_->Voices()) EXPECT_TRUE(v.paused);
    AudioController::UnpauseAll();
    EXPECT_TRUE(silent_->MusicPlaying());

    AudioController::StopAll();
    EXPECT_EQ(AudioController::CurrentMusic(), "");
    EXPECT_TRUE(silent_->Voices().empty());
}

TEST_F(AudioControllerTest, AVoiceAttachedToAnObjectStopsWhenTheObjectGoes) {
    testsupport::MakeAudioController();
    engine::SceneObject* coinBox = engine::SceneObject::Create("coin box");
    // Only this voice is given a transform. The click below has none, so it shows that the
    // clean-up takes the attached voice and leaves others alone.
    ASSERT_TRUE(AudioController::Play("coin", coinBox->GetTransform()));
    ASSERT_TRUE(AudioController::Play("click"));
    EXPECT_EQ(silent_->Voices().size(), 2u);
    engine::Destroy(coinBox);
    // Destroy is deferred, so the frames are needed before the object is gone and its voice can be
    // dropped.
    Eng().RunFrames(2);
    ASSERT_EQ(silent_->Voices().size(), 1u);
    EXPECT_EQ(silent_->Voices().begin()->second.clip, "click.ogg");
    EXPECT_FALSE(AudioController::IsPlaying("coin"));
}

TEST_F(AudioControllerTest, MusicThatEndsIsNoLongerTheMusic) {
    engine::AudioController* controller = testsupport::MakeAudioController();
    // A music item that does not loop.
    testsupport::AddAudioItem(controller->Owner()->GetTransform()->Find("Music")->Owner(), "jingle");
    ASSERT_TRUE(AudioController::Play("jingle"));
    EXPECT_FALSE(silent_->MusicLoops());
    // This goes straight to the output and past the controller, which can only notice the end when
    // the next frame runs.
    silent_->StopMusic();  // the output finished it
    Eng().Frame();
    EXPECT_EQ(AudioController::CurrentMusic(), "");
}

}  // namespace
