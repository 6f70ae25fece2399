#pragma once
// Random: the engine's one random source. Every draw in the game goes through it, so a fixed
// seed (tests, the headless bot) gives the same run on every machine: the generator is the
// 32-bit Mersenne twister, whose output is fixed by its definition, and the mapping onto
// ranges is our own (the standard distributions differ between libraries).
//
// Main thread only. A fresh process, and ResetProcessState, start from seed 0; the player
// seeds from the clock at start-up.

#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // An int in [min, max) (min when the range is empty).
    static int Range(int min, int max);
    // A float in [min, max].
    static float Range(float min, float max);
    // A float in [0, 1].
    static float Value();
    // The next raw 32 bits.
    static std::uint32_t Next();
};

}  // namespace engine
