// The headless runner as a user starts it: one line per run, the same line for the same seed,
// the sections a run went through, and a clear refusal of a bad seed.
#include <gtest/gtest.h>

#include <regex>

#include "support/temp_dir.h"
#include "tool_process.h"

namespace {

using testtools::Binary;
using testtools::RunTool;

TEST(RunnerBotTest, TheSameSeedPrintsTheSameRunLine) {
    testsupport::TempDir dir;
    const std::string torvane = Binary("src/app/torvane");
    const auto first = RunTool(torvane, {"--headless", "--bot", "11", "--data", dir.Str()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::regex line(
        R"(run: distance (\d+) radishes (\d+) frames (\d+) pieces (\d+) sections ((land|water|sky)(,(land|water|sky))*)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first.out, m, line)) << first.out;
    EXPECT_GT(std::stoi(m[3]), 60);
    EXPECT_GT(std::stoi(m[4]), 1);
    const auto again = RunTool(torvane, {"--headless", "--bot", "11", "--data", dir.Str()});
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.status, 0);
}

TEST(RunnerBotTest, ASeedGoesThroughBothDoorsAndTheLineListsTheSections) {
    testsupport::TempDir dir;
    const auto run = RunTool(Binary("src/app/torvane"), {"--headless", "--bot", "113", "--data", dir.Str()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" sections land,water,land,sky,land\n"), std::string::npos) << run.out;
}

TEST(RunnerBotTest, ABadSeedIsRefusedWithOneLine) {
    const auto run = RunTool(Binary("src/app/torvane"), {"--headless", "--bot", "-3"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("--bot"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

}  // namespace
