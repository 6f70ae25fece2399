#pragma once
// ByteReader: the byte buffer scripts read network message bodies from. Built over bytes;
// reads little-endian integers and floats, byte runs and the remaining bytes from a read
// position that only moves forward. Reading past the end throws std::out_of_range (a Lua
// error in scripts) and leaves the position where it was.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace engine::lua {

class ByteReader {
public:
    // The most the remaining-bytes read hands out at once.
    static constexpr std::size_t kMaxRemaining = 1000000;

    ByteReader() = default;
    explicit ByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
    ByteReader(const ByteReader&) = default;
    ByteReader& operator=(const ByteReader&) = default;
    // A reader moved from is left empty, at position 0.
    ByteReader(ByteReader&& other) noexcept
        : bytes_(std::move(other.bytes_)), pos_(std::exchange(other.pos_, 0)) {
        other.bytes_.clear();
    }
    ByteReader& operator=(ByteReader&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        pos_ = std::exchange(other.pos_, 0);
        other.bytes_.clear();
        return *this;
    }

    std::uint8_t ReadByte() { return Read<std::uint8_t>(); }
    bool ReadBool() { return Read<std::uint8_t>() != 0; }
    std::int16_t ReadShort() { return Read<std::int16_t>(); }
    std::uint16_t ReadUShort() { return Read<std::uint16_t>(); }
    std::int32_t ReadInt() { return Read<std::int32_t>(); }
    std::uint32_t ReadUInt() { return Read<std::uint32_t>(); }
    std::int64_t ReadLong() { return Read<std::int64_t>(); }
    float ReadFloat();
    double ReadDouble();
    std::vector<std::uint8_t> ReadBytes(std::size_t count);
    // Up to `max` of the bytes left (all of them when fewer).
    std::vector<std::uint8_t> ReadRemaining(std::size_t max = kMaxRemaining);

    std::size_t Length() const { return bytes_.size(); }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The bytes, taken away (their array can be filled again); the reader is left empty.
    std::vector<std::uint8_t> TakeBytes() {
        pos_ = 0;
        return std::move(bytes_);
    }

private:
    void Need(std::size_t count) const;
    template <typename T>
    T Read() {
        Need(sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(v);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace engine::lua
