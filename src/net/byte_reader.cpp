/*
 * Reads integers and byte runs from an owned array through one cursor, `position_`, which stays at
 * or below the array's size. The integer reads ask Require for their bytes before touching the
 * array, whereas ReadBytes shortens its request to what is left and logs nothing.
 */
#include "net/byte_reader.h"

#include <algorithm>

#include "engine/log/log.h"

// The clamp uses `bytes_`, which is declared first and so already holds the moved data. It keeps
// the subtraction in Remaining() from wrapping.
ByteReader::ByteReader(std::vector<std::uint8_t> bytes, std::size_t position)
    : bytes_(std::move(bytes)), position_(std::min(position, bytes_.size())) {}

bool ByteReader::Require(std::size_t count, const char* what) {
    if (Remaining() >= count) return true;
    engine::Log::Error(std::string("ByteReader.") + what + ": " + std::to_string(count) + " bytes wanted, " +
                       std::to_string(Remaining()) + " left");
    // Skips the rest, so later integer reads fail too instead of decoding from the middle of a
    // value: ReadInt with 3 bytes left gives 0 and leaves none.
    position_ = bytes_.size();
    return false;
}

std::uint8_t ByteReader::ReadByte() {
    if (!Require(1, "ReadByte")) return 0;
    return bytes_[position_++];
}

std::int16_t ByteReader::ReadShort() {
    if (!Require(2, "ReadShort")) return 0;
    const auto v = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return static_cast<std::int16_t>(v);
}

std::int32_t ByteReader::ReadInt() {
    if (!Require(4, "ReadInt")) return 0;
    const std::uint8_t* p = bytes_.data() + position_;
    // Widened to unsigned before shifting, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                            (std::uint32_t{p[3]} << 24);
    position_ += 4;
    return static_cast<std::int32_t>(v);
}

std::vector<std::uint8_t> ByteReader::ReadBytes(int maxCount) {
    // Clamped while still signed: -1 becomes 0 rather than a huge size_t.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(maxCount, 0, MaxReadBytes));
    const std::size_t count = std::min(limit, Remaining());
    std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                  bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return out;
}

std::vector<std::uint8_t> ByteReader::Release() {
    std::vector<std::uint8_t> bytes = std::move(bytes_);
    bytes_.clear();
    position_ = 0;
    return bytes;
}
