#pragma once
// The salts of request frames: uniform over 10000..65534, so that each salt's decimal text has
// five digits. The main and the heartbeat thread both draw, a salt for every frame sent, so
// each thread draws from a generator of its own; Seed starts every thread's generator afresh
// (each from the new seed and its own thread number).

#include <atomic>
#include <cstdint>

class SaltRandom {
public:
    static constexpr int Min = 10000;
    static constexpr int Max = 65534;

    void Seed(std::uint64_t seed) {
        seed_.store(seed, std::memory_order_relaxed);
        epoch_.fetch_add(1, std::memory_order_release);
    }

    int Next() {
        constexpr std::uint32_t kRange = Max - Min + 1;
        constexpr std::uint32_t kThreshold = (0u - kRange) % kRange;  // rejection keeps it exact
        Stream& s = Mine();
        for (;;) {
            const std::uint64_t product = std::uint64_t{s.Draw()} * kRange;
            if (static_cast<std::uint32_t>(product) >= kThreshold) return Min + static_cast<int>(product >> 32);
        }
    }

private:
    struct Stream {
        const SaltRandom* owner = nullptr;
        std::uint64_t epoch = 0;
        std::uint64_t state = 0;
        std::uint32_t Draw() {  // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
        }
    };

    Stream& Mine() {
        thread_local Stream stream;
        const std::uint64_t epoch = epoch_.load(std::memory_order_acquire);
        if (stream.owner != this || stream.epoch != epoch) {
            static std::atomic<std::uint64_t> threads{0};
            stream.owner = this;
            stream.epoch = epoch;
            stream.state = seed_.load(std::memory_order_relaxed) ^
                           (threads.fetch_add(1, std::memory_order_relaxed) + 1) * 0xD1B54A32D192ED03ull;
        }
        return stream;
    }

    std::atomic<std::uint64_t> seed_{0};
    std::atomic<std::uint64_t> epoch_{1};
};
