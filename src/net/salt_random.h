#pragma once
// The salts of request frames: uniform over 10000..65534, so that each salt's decimal text has
// five digits. Drawn from the main and the heartbeat thread without a lock (a counter-based
// generator on one atomic word), since a salt is drawn for every frame sent.

#include <atomic>
#include <cstdint>

class SaltRandom {
public:
    static constexpr int Min = 10000;
    static constexpr int Max = 65534;

    void Seed(std::uint64_t seed) { state_.store(seed, std::memory_order_relaxed); }

    int Next() {
        constexpr std::uint32_t kRange = Max - Min + 1;
        constexpr std::uint32_t kThreshold = (0u - kRange) % kRange;  // rejection keeps it exact
        for (;;) {
            const std::uint64_t product = std::uint64_t{Draw()} * kRange;
            if (static_cast<std::uint32_t>(product) >= kThreshold) return Min + static_cast<int>(product >> 32);
        }
    }

private:
    std::uint32_t Draw() {
        constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_.fetch_add(kGolden, std::memory_order_relaxed) + kGolden;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

    std::atomic<std::uint64_t> state_{0};
};
