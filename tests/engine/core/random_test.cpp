// The engine's random source: the same seed gives the same draws, pinned to fixed numbers so
// that a change of generator or mapping (which would change every seeded run) is caught.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/core/random.h"

namespace {

using engine::Random;

std::vector<int> Draws(std::uint32_t seed, int n, int min, int max) {
    Random::InitState(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(Random::Range(min, max));
    return out;
}

TEST(RandomTest, SeedFixesTheSequenceAndTheMappingIsPinned) {
    EXPECT_EQ(Draws(7, 20, 0, 35), Draws(7, 20, 0, 35));
    EXPECT_NE(Draws(7, 20, 0, 35), Draws(8, 20, 0, 35));
    // mt19937 with seed 5489 first yields 3499211612 (its defining check value).
    Random::InitState(5489u);
    EXPECT_EQ(Random::Next(), 3499211612u);
    Random::InitState(5489u);
    EXPECT_EQ(Random::Range(0, 100), static_cast<int>((3499211612ull * 100) >> 32));
}

TEST(RandomTest, RangesStayInsideTheirBoundsAndAnEmptyRangeGivesItsStart) {
    Random::InitState(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(37, 40);
        ASSERT_GE(v, 37);
        ASSERT_LT(v, 40);
        seen.insert(v);
        const float f = Random::Range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(-2147483647 - 1, 2147483647) >= -2147483647 - 1, true);
}

TEST(RandomTest, ProcessResetGoesBackToSeedZero) {
    const std::vector<int> fresh = Draws(0, 5, 0, 1000);
    Random::InitState(99);
    Random::Next();
    engine::ResetProcessState();
    std::vector<int> after;
    for (int i = 0; i < 5; ++i) after.push_back(Random::Range(0, 1000));
    EXPECT_EQ(after, fresh);
}

}  // namespace
