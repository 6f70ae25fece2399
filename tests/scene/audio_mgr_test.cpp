// AudioMgr: one music at a time without restarts, nothing played before the library's
// controller exists, the categories' volumes, and music and mute kept across scene loads.
#include <string>

#include "engine/core/scene.h"
#include "lua/lua_host_fixture.h"
#include "scene/audio_mgr.h"
#include "support/audio_tree.h"

namespace {

using engine::LogType;
using testsupport::MusicClip;

// Drives AudioMgr, from C++ or from scripts, against a silent backend that records what would be
// heard. Two records are compared throughout: curMusicName, which is what the manager believes is
// playing, and MusicClip(), which is what the backend holds. They can differ after a stop, and
// that difference decides whether a repeated request is heard. A test that expects sound makes the
// library's controller first, because requests before that are only logged.
class AudioMgrTest : public testsupport::LuaHostTest {
protected:
    void SetUp() override { silent_ = &testsupport::FreshSilentAudio(); }
    // The base takes the engine down first, and the backend is emptied after it, so nothing still
    // being torn down meets a backend that was already reset.
    void TearDown() override {
        testsupport::LuaHostTest::TearDown();
        silent_->Reset();
    }
    // Borrowed from FreshSilentAudio, so it is reset after each test and not deleted here.
    engine::SilentAudio* silent_ = nullptr;
};

TEST_F(AudioMgrTest, NothingPlaysBeforeTheControllerAndTheSameMusicIsNotRestarted) {
    AudioMgr* audio = AudioMgr::Instance();
    audio->PlayMusic("menu");
    audio->PlaySound("click");
    EXPECT_EQ(log_.Count(LogType::Log, "AudioController还没加载"), 2);
    // A refused request must not leave its name behind. Had "menu" been stored, the same request
    // after the controller appears would count as a repeat and stay silent.
    EXPECT_EQ(audio->curMusicName, "");
    EXPECT_EQ(MusicClip(), "");

    testsupport::MakeAudioController();
    audio->PlayMusic("menu");
    EXPECT_EQ(MusicClip(), "menu.ogg");
    EXPECT_TRUE(silent_->MusicLoops());
    // Asked again while paused: had it restarted, it would be playing.
    audio->PauseMusic();
    audio->PlayMusic("menu");
    EXPECT_FALSE(silent_->MusicPlaying());
    audio->UnpauseMusic();
    EXPECT_TRUE(silent_->MusicPlaying());

    audio->PlayMusic("battle");
    EXPECT_EQ(MusicClip(), "battle.ogg");
    EXPECT_EQ(audio->curMusicName, "battle");
    EXPECT_FALSE(engine::AudioController::IsPlaying("menu"));

    audio->PlaySound("click");
    audio->PlaySound("click");
    EXPECT_EQ(silent_->Voices().size(), 2u) << "sounds are not tracked: each plays";
    // One stop by name ends both voices of the sound.
    audio->StopSound("click");
    EXPECT_TRUE(silent_->Voices().empty());
    audio->PlayMusic("no such item");
    EXPECT_EQ(log_.Count(LogType::Warning, "audio: no item \"no such item\""), 1);
}

TEST_F(AudioMgrTest, AfterStopTheSameMusicWaitsUntilTheScriptsClearItsName) {
    StartHost();
    testsupport::MakeAudioController();
    Lua("AudioMgr.Instance:PlayMusic('menu')");
    // Each pass ends with the menu music playing again, which gives the second stop something to
    // stop.
    for (const char* stop : {"StopMusic", "StopAll"}) {
        SCOPED_TRACE(stop);
        Lua(std::string("AudioMgr.Instance:") + stop + "()");
        EXPECT_EQ(MusicClip(), "");
        // Stopping leaves curMusicName at "menu", so the new request matches it and is dropped.
        EXPECT_EQ(Lua("local a = AudioMgr.Instance; a:PlayMusic('menu'); return a.curMusicName"), "menu");
        EXPECT_EQ(MusicClip(), "") << "still thought to be playing";
        // Clearing the name makes the same request count as new music, and it starts.
        Lua("local a = AudioMgr.Instance; a.curMusicName = ''; a:PlayMusic('menu')");
        EXPECT_EQ(MusicClip(), "menu.ogg");
    }
}

TEST_F(AudioMgrTest, CategoryVolumesAndPausesReachWhatPlays) {
    testsupport::MakeAudioController();
    AudioMgr* audio = AudioMgr::Instance();
    audio->PlayMusic("menu");
    audio->PlaySound("coin");
    audio->SetMusicVolume(0.5f);
    audio->SetSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->GetSoundVolume(), 0.25f);
    EXPECT_FLOAT_EQ(silent_->MusicVolume(), 0.5f);
    ASSERT_EQ(silent_->Voices().size(), 1u);
    // The voice was started before the volume was set, so this shows that the change reaches
    // sounds already playing.
    EXPECT_FLOAT_EQ(silent_->Voices().begin()->second.volume, 0.25f);
    audio->SetSoundVolume(7);
    EXPECT_FLOAT_EQ(audio->GetSoundVolume(), 1) << "volumes stay within 0..1";

    audio->PauseSound();
    EXPECT_TRUE(silent_->Voices().begin()->second.paused);
    EXPECT_TRUE(silent_->MusicPlaying()) << "pausing sounds leaves the music";
    audio->UnpauseSound();
    EXPECT_FALSE(silent_->Voices().begin()->second.paused);

    audio->PauseAll();
    EXPECT_FALSE(silent_->MusicPlaying());
    EXPECT_TRUE(silent_->Voices().begin()->second.paused);
    Eng().RunFrames(3);
    EXPECT_EQ(MusicClip(), "menu.ogg") << "paused music is not taken for ended";
    audio->UnpauseAll();
    EXPECT_TRUE(silent_->MusicPlaying());
    EXPECT_FALSE(silent_->Voices().begin()->second.paused);
}

TEST_F(AudioMgrTest, MusicAndMuteAreKeptAcrossScenes) {
    // Each scene brings the controller; the one made first is kept and the copies go.
    Eng().RegisterScene("Menu", [](engine::Scene&) { testsupport::MakeAudioController(); });
    Eng().RegisterScene("Run", [](engine::Scene&) { testsupport::MakeAudioController(); });
    ASSERT_TRUE(Eng().LoadSceneNow("Menu"));
    Eng().Frame();
    AudioMgr* audio = AudioMgr::Instance();
    audio->PlayMusic("menu");
    // The second request makes the current name differ from the first one, so the checks below
    // follow the latest music.
    audio->PlayMusic("battle");
    audio->SetMusicVolume(0);
    audio->SetSoundVolume(0);
    // Held to compare by address: an equal controller made by the next scene would not do.
    engine::AudioController* kept = engine::AudioController::Instance();

    for (const char* scene : {"Run", "Menu"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(Eng().LoadSceneNow(scene));
        // The frames leave time for the new scene's copy to go before the controllers are counted.
        Eng().RunFrames(2);
        EXPECT_EQ(engine::AudioController::Instance(), kept);
        EXPECT_EQ(engine::FindObjectsOfType<engine::AudioController>().size(), 1u);
        EXPECT_EQ(AudioMgr::Instance(), audio);
        EXPECT_EQ(audio->curMusicName, "battle");
        EXPECT_EQ(MusicClip(), "battle.ogg");
        EXPECT_TRUE(silent_->MusicPlaying());
        EXPECT_FLOAT_EQ(audio->GetMusicVolume(), 0);
        EXPECT_FLOAT_EQ(silent_->MusicVolume(), 0);
        audio->PlaySound("click");
        // Every pass adds a voice, so the last entry is read and not the first. It is started
        // after the scene change, which shows that the zero volume applies to new sounds too.
        EXPECT_FLOAT_EQ(silent_->Voices().rbegin()->second.volume, 0) << "muted sounds stay muted";
    }
}

}  // namespace
