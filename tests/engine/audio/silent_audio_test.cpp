/*
 * Tests the audio output that makes no sound and instead remembers what it was asked to play. The
 * first test works through the process-wide output and resets its shared state before use; the
 * second makes an instance of its own and needs no reset.
 */
#include "engine/audio/silent_audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/asset/audio_clip.h"

namespace {

std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->SetName(name);
    return clip;
}

TEST(SilentAudioTest, IsTheDefaultOutputAndKeepsWhatWouldPlay) {
    // Setting null selects the built-in silent output, which the address comparison below
    // confirms.
    engine::Audio::SetOutput(nullptr);
    engine::AudioOutput& out = engine::Audio::Output();
    ASSERT_EQ(&out, &engine::Audio::Silent());
    engine::Audio::Silent().Reset();

    out.PlayMusic(Clip("bgm"), true);
    EXPECT_TRUE(out.MusicPlaying());
    out.PauseMusic();
    EXPECT_FALSE(out.MusicPlaying());
    out.ResumeMusic();
    EXPECT_TRUE(out.MusicPlaying());
    EXPECT_EQ(engine::Audio::Silent().Music()->Name(), "bgm");
    EXPECT_TRUE(engine::Audio::Silent().MusicLoops());
    out.StopMusic();
    EXPECT_FALSE(out.MusicPlaying());
    out.ResumeMusic();  // nothing to resume
    EXPECT_FALSE(out.MusicPlaying());

    EXPECT_TRUE(out.PlayEffect(Clip("jump"), 1));
    EXPECT_FALSE(out.PlayEffect(nullptr, 1));
    // One entry only: the refused null clip leaves no trace in the record.
    EXPECT_EQ(engine::Audio::Silent().EffectsPlayed(), std::vector<std::string>{"jump"});
}

TEST(SilentAudioTest, VolumesAreClampedAndMuteKeepsThem) {
    engine::SilentAudio out;
    struct Case {
        float in, kept;
    } cases[] = {{0.25f, 0.25f}, {-1, 0}, {7, 1}, {std::nanf(""), 0}};
    // Out of range goes to the nearest end, so -1 is kept as 0 and 7 as 1. NaN needs care because
    // every ordered comparison with it is false, so a plain clamp could let it through; it must be
    // kept as 0.
    for (const Case& c : cases) {
        out.SetMusicVolume(c.in);
        out.SetEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(out.MusicVolume(), c.kept);
        EXPECT_FLOAT_EQ(out.EffectsVolume(), c.kept);
    }
    out.SetMusicVolume(0.5f);
    out.SetMuted(true);
    EXPECT_TRUE(out.Muted());
    EXPECT_FLOAT_EQ(out.MusicVolume(), 0.5f);
}

}  // namespace
