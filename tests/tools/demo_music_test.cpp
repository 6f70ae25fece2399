// The demo's music as the player goes between the menu and the runner, headless on the
// simulated clock with the recording audio output: the runner plays its own music in place of
// the menu's theme, the theme comes back with the menu, and so each time, whichever way the
// runner is left; music switched off in the settings stays off in the runner.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "demo_content.h"
#include "engine/asset/audio_clip.h"
#include "engine/audio/audio_controller.h"
#include "engine/audio/silent_audio.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "lua/lua_mgr.h"
#include "runner/land/game_play_control.h"
#include "runner/land/rabbit_character.h"
#include "scene/audio_mgr.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

using engine::LogType;

class DemoMusicTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testtools::PackDemo(dir_.Path(), true));
        testtools::UseDemo(dir_.Path());
        testtools::RegisterGameScene(Eng());
        ASSERT_TRUE(Eng().LoadSceneNow("GameScene"));
        // Headless, the login screen goes on to the menu by itself.
        ASSERT_TRUE(Eng().RunUntil([&] { return MenusShown() == 1; }, 600)) << "no menu";
    }
    int MenusShown() const { return log_.Count(LogType::Log, "MainMenu.MenuPanel: shown"); }
    // What the music stream plays ("" when nothing).
    static std::string Music() {
        const auto& clip = engine::Audio::Silent().Music();
        return clip && engine::Audio::Silent().MusicPlaying() ? clip->Name() : "";
    }
    bool Press(const char* path) {
        engine::SceneObject* o = engine::SceneObject::Find(path);
        engine::Button* button = o ? o->GetComponent<engine::Button>() : nullptr;
        const bool pressed = button && button->Press();
        Eng().Frame();
        return pressed;
    }
    testsupport::TempDir dir_;
};

TEST_F(DemoMusicTest, TheRunnerPlaysItsOwnMusicAndTheMenuThemeComesBackWithTheMenu) {
    EXPECT_EQ(Music(), "menu_theme");
    EXPECT_TRUE(engine::Audio::Silent().MusicLoops());

    const auto escape = [this] {
        engine::Input::PressKey(engine::KeyCode::Escape);
        Eng().Frame();
        engine::Input::ReleaseKey(engine::KeyCode::Escape);
        Eng().Frame();
    };
    const auto endScreen = [this] {
        GamePlayControl::This()->mRabbit->RabbitDeath2();
        Eng().Frame();
        EXPECT_TRUE(Press("Canvas/DeathScreen/Panel/Box/Menu")) << "返回菜单";
    };
    const struct {
        const char* what;
        bool musicOff;  // switched off in the settings first
        std::function<void()> leave;
    } rounds[] = {
        {"left with Escape", false, escape},
        {"left by the end screen's 返回菜单", false, endScreen},
        {"music off in the settings, left with Escape", true, escape},
    };
    int round = 0;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.what);
        ++round;
        if (r.musicOff) {
            ASSERT_TRUE(Press("MainMenu/Settings"));
            ASSERT_TRUE(Press("Settings/Music"));
            ASSERT_TRUE(Press("Settings/Back"));
        }
        ASSERT_TRUE(Press("MainMenu/Runner"));
        ASSERT_TRUE(
            Eng().RunUntil([&] { return log_.Count(LogType::Log, "MainMenu.IntoMain: in the runner") == round; }, 60));
        Eng().RunFrames(30);
        EXPECT_EQ(Music(), "runner_theme");
        EXPECT_TRUE(engine::Audio::Silent().MusicLoops());
        EXPECT_FALSE(engine::AudioController::IsPlaying("menu_theme"));
        EXPECT_EQ(AudioMgr::Instance()->curMusicName, "runner_theme");
        EXPECT_EQ(engine::Audio::Silent().MusicVolume() == 0, r.musicOff) << engine::Audio::Silent().MusicVolume();

        r.leave();
        ASSERT_TRUE(Eng().RunUntil([&] { return MenusShown() == round + 1; }, 60)) << "no menu";
        EXPECT_EQ(Music(), "menu_theme");
        EXPECT_FALSE(engine::AudioController::IsPlaying("runner_theme"));
        EXPECT_EQ(AudioMgr::Instance()->curMusicName, "menu_theme");
        EXPECT_EQ(engine::Audio::Silent().MusicVolume() == 0, r.musicOff);
    }
    for (const auto& m : log_.Messages())
        if (m.type == LogType::Error || m.type == LogType::Warning) ADD_FAILURE() << m.text;
}

}  // namespace
