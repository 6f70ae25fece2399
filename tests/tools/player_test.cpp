// The client as a desktop player: a window on an X server of the test's own, the frame written
// as a PNG, and the runs that have no window.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb_display.h"
#include "tool_process.h"

namespace fs = std::filesystem;
using testtools::Binary;
using testtools::RunTool;

namespace {

// Red, green and blue of a pixel of a PNG.
struct Rgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb&) const = default;
};

class Png {
public:
    explicit Png(const fs::path& path) {
        if (SDL_Surface* s = IMG_Load(path.c_str())) {
            rgba_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Png() {
        if (rgba_) SDL_FreeSurface(rgba_);
    }
    bool Ok() const { return rgba_; }
    int Width() const { return rgba_->w; }
    int Height() const { return rgba_->h; }
    Rgb At(int x, int y) const {
        const auto* p = static_cast<const unsigned char*>(rgba_->pixels) + y * rgba_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* rgba_ = nullptr;
};

class PlayerTest : public ::testing::Test {
protected:
    std::vector<std::string> Client(std::initializer_list<std::string> extra) const {
        std::vector<std::string> args{
            "60",         Binary("src/app/torvane"),      "--data", (dir_.Path() / "data").string(),
            "--app-data", (dir_.Path() / "app").string(), "--fps",  "0"};
        args.insert(args.end(), extra);
        return args;
    }
    testsupport::TempDir dir_;
};

TEST_F(PlayerTest, WithADisplayTheLoadingScreenIsDrawnInAWindowAndWrittenAsAPng) {
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    display.Use();
    const fs::path shot = dir_.Path() / "loading.png";
    const auto run =
        RunTool("timeout",
                Client({"--window", "600x600", "--max-frames", "20", "--screenshot", shot.string(), "--log-stdout"}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("window 600x600"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("scene: LaunchScene"), std::string::npos) << run.out;
    Png png(shot);
    ASSERT_TRUE(png.Ok()) << run.out;
    ASSERT_EQ(png.Width(), 600);
    ASSERT_EQ(png.Height(), 600);
    // The 9:16 design area in the middle, black bars beside it.
    EXPECT_EQ(png.At(10, 300), (Rgb{0, 0, 0}));
    EXPECT_EQ(png.At(589, 300), (Rgb{0, 0, 0}));
}

TEST_F(PlayerTest, HeadlessOrWithoutADisplayTheRunHasNoWindowAndAScreenshotIsRefused) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const auto headless = RunTool("timeout", Client({"--max-frames", "5", "--log-stdout"}));
    EXPECT_EQ(headless.status, 0) << headless.out << headless.err;
    EXPECT_NE(headless.out.find("scene: LaunchScene"), std::string::npos);
    EXPECT_EQ(headless.out.find("window "), std::string::npos);

    const auto refused =
        RunTool("timeout", Client({"--max-frames", "5", "--screenshot", (dir_.Path() / "x.png").string()}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--screenshot needs a window"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir_.Path() / "x.png"));

    // --headless wins over a display.
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    display.Use();
    const auto forced = RunTool("timeout", Client({"--headless", "--max-frames", "5"}));
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.out.find("window "), std::string::npos);
}

TEST_F(PlayerTest, FrameTimesAreWrittenOnExitOneIntervalALine) {
    const fs::path file = dir_.Path() / "frames.txt";
    const auto paced = RunTool("timeout", {"60", Binary("src/app/torvane"), "--data", (dir_.Path() / "data").string(),
                                           "--app-data", (dir_.Path() / "app").string(), "--headless", "--fps", "50",
                                           "--max-frames", "6", "--frame-times", file.string()});
    ASSERT_EQ(paced.status, 0) << paced.out << paced.err;
    std::ifstream in(file);
    std::vector<double> ms;
    for (double v = 0; in >> v;) ms.push_back(v);
    ASSERT_EQ(ms.size(), 5u);  // between six frame starts
    // Paced at 50 a second, five intervals take at least about 100 ms (a slow machine only adds);
    // a single one may be short where the pacing catches up after a long one.
    double sum = 0;
    for (const double v : ms) {
        EXPECT_GE(v, 0.0);
        sum += v;
    }
    EXPECT_GT(sum, 50.0);

    const auto refused = RunTool("timeout", Client({"--headless", "--max-frames", "2", "--frame-times",
                                                    (dir_.Path() / "no/such/folder/f.txt").string()}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the frame times could not be written"), std::string::npos) << refused.err;
}

}  // namespace
