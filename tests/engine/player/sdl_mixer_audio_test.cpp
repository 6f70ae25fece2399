// The player's audio output on a real SDL_mixer device: SDL's disk driver writes what the
// mixer plays to a file, so the test measures the sound itself (music, a voice at half volume,
// mute, stop) rather than the calls made.
#include "engine/player/sdl_mixer_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset/audio_clip.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of a 440 Hz tone at full scale.
std::string ToneWav(int rate, int samples) {
    std::string pcm;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<std::int16_t>(32000 * std::sin(2 * 3.14159265 * 440 * i / rate));
        pcm.push_back(static_cast<char>(v & 0xff));
        pcm.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

class SdlMixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = dir_.Path() / "device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);  // a few times faster than real time
        std::string error;
        clip_ = engine::AudioClip::Decode("tone.wav", ToneWav(22050, 22050), error);
        ASSERT_TRUE(clip_) << error;
    }
    std::uintmax_t Written() const {
        std::error_code ec;
        const auto size = fs::file_size(out_, ec);
        return ec ? 0 : size;
    }
    // Waits until `bytes` more than now were written, then gives the loudest sample among the
    // newest `window` bytes (signed 16-bit stereo at the device's rate).
    int LoudestOfWhatComes(std::uintmax_t bytes, std::uintmax_t window = 64 * 1024) {
        const std::uintmax_t target = Written() + bytes;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Written() < target && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(Written(), target) << "the device stopped writing";
        std::ifstream in(out_, std::ios::binary);
        const std::uintmax_t from = target > window ? target - window : 0;
        in.seekg(static_cast<std::streamoff>(from & ~std::uintmax_t{3}));
        std::vector<char> bytesRead(window);
        in.read(bytesRead.data(), static_cast<std::streamsize>(window));
        int loudest = 0;
        for (std::streamsize i = 0; i + 1 < in.gcount(); i += 2) {
            const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytesRead[i]) |
                                                     (static_cast<std::uint8_t>(bytesRead[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        return loudest;
    }

    testsupport::TempDir dir_;
    fs::path out_;
    std::shared_ptr<engine::AudioClip> clip_;
};

TEST_F(SdlMixerAudioTest, MusicAndVoicesSoundAtTheirVolumesUntilMutedOrStopped) {
    engine::SdlMixerAudio audio;
    ASSERT_TRUE(audio.Opened()) << "the disk audio device did not open";
    constexpr std::uintmax_t kSettle = 256 * 1024;  // past what the mixer had queued already

    EXPECT_EQ(LoudestOfWhatComes(kSettle), 0) << "nothing plays yet";
    audio.PlayMusic(clip_, true);
    EXPECT_TRUE(audio.MusicPlaying());
    const int music = LoudestOfWhatComes(kSettle);
    EXPECT_GT(music, 8000) << "the music is heard";

    audio.SetMuted(true);
    EXPECT_EQ(LoudestOfWhatComes(kSettle), 0) << "muted";
    EXPECT_TRUE(audio.MusicPlaying()) << "muted music goes on, unheard";
    audio.SetMuted(false);
    audio.StopMusic();
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(LoudestOfWhatComes(kSettle), 0) << "stopped";

    const engine::VoiceId voice = audio.StartVoice(clip_, 0.5f, true);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(audio.VoicePlaying(voice));
    const int half = LoudestOfWhatComes(kSettle);
    EXPECT_NEAR(static_cast<double>(half) / music, 0.5, 0.1) << half << " against " << music;
    audio.PauseVoice(voice, true);
    EXPECT_EQ(LoudestOfWhatComes(kSettle), 0) << "paused";
    audio.PauseVoice(voice, false);
    audio.StopVoice(voice);
    EXPECT_FALSE(audio.VoicePlaying(voice));
    EXPECT_EQ(LoudestOfWhatComes(kSettle), 0) << "the voice stopped";
    audio.SetVoiceVolume(voice, 1);  // a voice that ended: nothing happens
    EXPECT_FALSE(audio.VoicePlaying(voice));
}

}  // namespace
