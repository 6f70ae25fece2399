// The script scrambling of LoadLuaMgr, a word at a time: swapping the bytes of every pair in a
// 64-bit word is two masks and two shifts, and the key repeats every k bytes, so a block of
// lcm(k, 8) bytes meets the same key words in the same order.

#include <cstring>
#include <numeric>
#include <vector>

#include "resload/load_lua_mgr.h"

namespace {

constexpr std::uint64_t kEven = 0x00ff00ff00ff00ffull;

inline std::uint64_t SwapPairs(std::uint64_t w) { return ((w & kEven) << 8) | ((w >> 8) & kEven); }

// Decode: swap, then XOR with the key. Encode: XOR, then swap, which is the swap XOR the
// swapped key.
void Scramble(std::span<std::uint8_t> bs, std::string_view key, bool encode) {
    const std::size_t n = bs.size();
    const std::size_t k = key.size();
    const std::size_t block = std::lcm(k, std::size_t{8});
    // The key words of one block (the key laid out over it).
    std::vector<std::uint64_t> words(block / 8);
    std::vector<std::uint8_t> laid(block);
    for (std::size_t i = 0; i < block; ++i) laid[i] = static_cast<std::uint8_t>(key[i % k]);
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::memcpy(&words[w], laid.data() + 8 * w, 8);
        if (encode) words[w] = SwapPairs(words[w]);
    }
    std::uint8_t* p = bs.data();
    std::size_t pos = 0;
    const std::size_t wordsPerBlock = words.size();
    for (; pos + block <= n; pos += block) {
        for (std::size_t w = 0; w < wordsPerBlock; ++w) {
            std::uint64_t v;
            std::memcpy(&v, p + pos + 8 * w, 8);
            v = SwapPairs(v) ^ words[w];
            std::memcpy(p + pos + 8 * w, &v, 8);
        }
    }
    // The tail, a byte pair at a time; an odd last byte is only XORed.
    for (; pos + 1 < n; pos += 2) {
        const std::uint8_t a = p[pos], b = p[pos + 1];
        const auto ka = static_cast<std::uint8_t>(key[pos % k]), kb = static_cast<std::uint8_t>(key[(pos + 1) % k]);
        if (encode) {
            p[pos] = static_cast<std::uint8_t>(b ^ kb);
            p[pos + 1] = static_cast<std::uint8_t>(a ^ ka);
        } else {
            p[pos] = static_cast<std::uint8_t>(b ^ ka);
            p[pos + 1] = static_cast<std::uint8_t>(a ^ kb);
        }
    }
    if (pos < n) p[pos] = static_cast<std::uint8_t>(p[pos] ^ static_cast<std::uint8_t>(key[pos % k]));
}

}  // namespace

void LoadLuaMgr::DecodeLuaFile(std::span<std::uint8_t> bs, std::string_view key) {
    if (!key.empty()) Scramble(bs, key, false);
}

void LoadLuaMgr::EncodeLuaFile(std::span<std::uint8_t> bs, std::string_view key) {
    if (!key.empty()) Scramble(bs, key, true);
}
