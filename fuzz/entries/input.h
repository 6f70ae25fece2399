#pragma once
// Cutting one fuzz input into the parts an entry needs: bytes taken from the front as small
// choices, the rest as the data itself. Running out is never an error: an exhausted input
// gives zeros and empty runs, so every input means something.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

class InputParts {
public:
    explicit InputParts(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::uint8_t Byte() {
        if (rest_.empty()) return 0;
        const std::uint8_t b = rest_.front();
        rest_ = rest_.subspan(1);
        return b;
    }
    // Up to `count` bytes.
    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::size_t n = std::min(count, rest_.size());
        auto out = rest_.first(n);
        rest_ = rest_.subspan(n);
        return out;
    }
    // The bytes up to the first `stop` (not included, and dropped), or all that is left.
    std::span<const std::uint8_t> Until(std::uint8_t stop) {
        const auto it = std::find(rest_.begin(), rest_.end(), stop);
        const std::size_t n = static_cast<std::size_t>(it - rest_.begin());
        auto out = rest_.first(n);
        rest_ = rest_.subspan(std::min(n + 1, rest_.size()));
        return out;
    }
    std::span<const std::uint8_t> Rest() {
        auto out = rest_;
        rest_ = {};
        return out;
    }
    bool Empty() const { return rest_.empty(); }

private:
    std::span<const std::uint8_t> rest_;
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace fuzz
