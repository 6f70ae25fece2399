// The runner's sections in the player: a window on an X server of the test's own, the
// frame written as a PNG and read back by its pixels.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb_display.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

struct LandRgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const LandRgb&) const = default;
};

LandRgb PixelAt(SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

TEST(RunnerPlayerTest, TheLandSectionIsDrawnWithTheRabbitOnTheGround) {
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    display.Use();
    testsupport::TempDir dir;
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path shot = dir.Path() / "runner.png";
    const auto run = testtools::RunTool(
        "timeout", {"60", testtools::Binary("src/app/torvane"), "--runner", "--runner-art",
                    (fs::path(source) / "content/Runner/Art").string(), "--window", "640x360", "--fps", "0",
                    "--max-frames", "30", "--screenshot", shot.string(), "--data", (dir.Path() / "data").string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr) << run.out;
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(png->w, 640);
    ASSERT_EQ(png->h, 360);
    // Half the 1280 x 720 design: the rabbit stands at (-100, -200) over the ground's top at -250.
    EXPECT_EQ(PixelAt(png, 270, 280), (LandRgb{250, 250, 250}));  // the rabbit
    EXPECT_EQ(PixelAt(png, 450, 330), (LandRgb{120, 84, 48}));    // the ground below it
    EXPECT_EQ(PixelAt(png, 560, 150), (LandRgb{170, 210, 240}));  // the scenery behind
    EXPECT_EQ(PixelAt(png, 10, 280), (LandRgb{200, 30, 30}));     // the chaser at the left edge
    SDL_FreeSurface(png);
}

// The water and sky sections, entered through their doors at the start: after a second and a
// half the land is gone and the section's world is drawn around the rabbit.
TEST(RunnerPlayerTest, TheWaterAndSkySectionsAreDrawnAfterTheirDoors) {
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    display.Use();
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    struct Probe {
        int x, y;
        LandRgb colour;
        const char* what;
    };
    struct Case {
        const char* section;
        std::vector<Probe> probes;
    } cases[] = {
        {"water",
         {{500, 100, {30, 90, 160}, "the sea"},
          {270, 300, {250, 250, 250}, "the rabbit resting on the floor"},
          {450, 350, {220, 200, 140}, "the sand"}}},
        {"sky", {{500, 150, {150, 190, 250}, "the sky"}, {450, 330, {250, 230, 160}, "the sky road"}}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path shot = dir.Path() / "runner.png";
        const auto run = testtools::RunTool(
            "timeout",
            {"60", testtools::Binary("src/app/torvane"), "--runner", "--runner-section", c.section, "--runner-art",
             (fs::path(source) / "content/Runner/Art").string(), "--window", "640x360", "--fps", "60", "--max-frames",
             "90", "--screenshot", shot.string(), "--data", (dir.Path() / "data").string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        SDL_Surface* loaded = IMG_Load(shot.c_str());
        ASSERT_NE(loaded, nullptr) << run.out;
        SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        for (const Probe& p : c.probes) EXPECT_EQ(PixelAt(png, p.x, p.y), p.colour) << c.section << ": " << p.what;
        SDL_FreeSurface(png);
    }
}

}  // namespace
