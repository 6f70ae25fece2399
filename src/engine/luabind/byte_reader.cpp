#include "engine/luabind/byte_reader.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace engine::lua {

void ByteReader::Need(std::size_t count) const {
    if (count > Remaining()) {
        throw std::out_of_range("ByteReader: " + std::to_string(count) + " bytes needed at position " +
                                std::to_string(pos_) + ", " + std::to_string(Remaining()) + " left");
    }
}

float ByteReader::ReadFloat() { return std::bit_cast<float>(Read<std::uint32_t>()); }

double ByteReader::ReadDouble() { return std::bit_cast<double>(Read<std::uint64_t>()); }

std::vector<std::uint8_t> ByteReader::ReadBytes(std::size_t count) {
    Need(count);
    std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + count);
    pos_ += count;
    return out;
}

std::vector<std::uint8_t> ByteReader::ReadRemaining(std::size_t max) { return ReadBytes(std::min(max, Remaining())); }

}  // namespace engine::lua
