#include "engine/core/random.h"

#include <random>

#include "engine/core/process_reset.h"

namespace engine {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(0u);
    return generator;
}
const ProcessReset kReset{[] { Generator().seed(0u); }};
}  // namespace

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

std::uint32_t Random::Next() { return static_cast<std::uint32_t>(Generator()()); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift: the high bits of next * span are uniform enough for game draws and need
    // no rejection loop, so one draw is always one step of the generator.
    const std::uint64_t pick = (static_cast<std::uint64_t>(Next()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(pick));
}

float Random::Value() { return static_cast<float>(Next() / 4294967295.0); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace engine
