#pragma once
// A read cursor over a byte array, the form in which a received message reaches its handler.
// Integers are read little-endian. Reading past the end is logged as an error and gives 0 (or
// fewer bytes), never undefined behaviour.
//
// This belongs to the script binding layer, which hands it to scripts as they read a message;
// it lives here until that layer has its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader {
public:
    // The most bytes one ReadBytes call hands out.
    static constexpr int MaxReadBytes = 1000000;

    ByteReader() = default;
    explicit ByteReader(std::vector<std::uint8_t> bytes, std::size_t position = 0);

    std::uint8_t ReadByte();
    std::int16_t ReadShort();
    std::int32_t ReadInt();
    // The bytes from the cursor on, at most `maxCount` (and at most MaxReadBytes).
    std::vector<std::uint8_t> ReadBytes(int maxCount = MaxReadBytes);

    std::size_t Remaining() const { return bytes_.size() - position_; }
    // Gives up the bytes (for reuse of their array); the reader is empty afterwards.
    std::vector<std::uint8_t> Release();
    std::size_t Position() const { return position_; }

private:
    bool Require(std::size_t count, const char* what);

    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
