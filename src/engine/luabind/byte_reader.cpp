/*
 * Holds the out-of-line reads of ByteReader and its two checks: Fit guards the size when a reader
 * is built, Need guards each read before the position moves.
 */
#include "engine/luabind/byte_reader.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string>

namespace engine::lua {

std::uint32_t ByteReader::Fit(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("ByteReader: " + std::to_string(size) + " bytes are more than a reader holds");
    return static_cast<std::uint32_t>(size);
}

// Compares with what is left instead of adding to the position, so a huge count cannot wrap
// around.
void ByteReader::Need(std::size_t count) const {
    if (count > Remaining()) {
        throw std::out_of_range("ByteReader: " + std::to_string(count) + " bytes needed at position " +
                                std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left");
    }
}

float ByteReader::ReadFloat() { return std::bit_cast<float>(Read<std::uint32_t>()); }

double ByteReader::ReadDouble() { return std::bit_cast<double>(Read<std::uint64_t>()); }

std::vector<std::uint8_t> ByteReader::ReadBytes(std::size_t count) {
    // Must come first: past it, count is at most Remaining(), so the 32-bit cast below loses
    // nothing.
    Need(count);
    std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + count);
    pos_ += static_cast<std::uint32_t>(count);
    return out;
}

std::vector<std::uint8_t> ByteReader::ReadRemaining(std::size_t max) { return ReadBytes(std::min(max, Remaining())); }

}  // namespace engine::lua
