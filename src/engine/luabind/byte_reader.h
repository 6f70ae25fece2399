#pragma once
// ByteReader: the byte buffer scripts read network message bodies from. Built over bytes (its
// own, or for Over someone else's);
// reads little-endian integers and floats, byte runs and the remaining bytes from a read
// position that only moves forward. Reading past the end throws std::out_of_range (a Lua
// error in scripts) and leaves the position where it was. A reader holds less than 4 GiB;
// building one over more throws std::length_error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::lua {

class ByteReader {
public:
    // The most the remaining-bytes read hands out at once.
    static constexpr std::size_t kMaxRemaining = 1000000;

    ByteReader() = default;
    explicit ByteReader(std::vector<std::uint8_t> bytes) { Own(std::move(bytes)); }
    explicit ByteReader(std::span<const std::uint8_t> bytes) {
        Own(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    // A reader over bytes it does not own, which must outlive it: nothing is copied. A copy of
    // it, or a reader moved from it, owns a copy of the bytes.
    static ByteReader Over(std::span<const std::uint8_t> bytes, std::size_t position = 0) {
        ByteReader r;
        r.data_ = bytes.data();
        r.size_ = Fit(bytes.size());
        r.pos_ = static_cast<std::uint32_t>(position < bytes.size() ? position : bytes.size());
        return r;
    }

    ByteReader(const ByteReader& other) : pos_(other.pos_) { Adopt(CopyOf(other)); }
    ByteReader& operator=(const ByteReader& other) {
        if (this != &other) {
            ByteReader copy(other);
            Take(copy);
        }
        return *this;
    }
    // A reader moved from is left empty, at position 0.
    ByteReader(ByteReader&& other) noexcept { Take(other); }
    ~ByteReader() { delete owned_; }
    ByteReader& operator=(ByteReader&& other) noexcept {
        if (this != &other) Take(other);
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

    std::size_t Length() const { return size_; }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    // Whether the bytes are the reader's own (see Over).
    bool OwnsBytes() const { return owned_ || !data_; }
    // The bytes, taken away (their array can be filled again); the reader is left empty. A
    // reader over bytes it does not own gives an empty array.
    std::vector<std::uint8_t> TakeBytes() {
        std::vector<std::uint8_t> out = owned_ ? std::move(*owned_) : std::vector<std::uint8_t>();
        Reset();
        return out;
    }

private:
    void Own(std::vector<std::uint8_t> bytes) {
        Fit(bytes.size());
        Adopt(bytes.empty() ? nullptr : new std::vector<std::uint8_t>(std::move(bytes)));
    }
    // A new array with `other`'s bytes, or null for none.
    static std::vector<std::uint8_t>* CopyOf(const ByteReader& other) {
        return other.size_ ? new std::vector<std::uint8_t>(other.data_, other.data_ + other.size_) : nullptr;
    }
    // Reads `owned` (null: nothing; one that Fit took) from now on, the array before it freed.
    void Adopt(std::vector<std::uint8_t>* owned) noexcept {
        delete owned_;
        owned_ = owned;
        data_ = owned ? owned->data() : nullptr;
        size_ = owned ? static_cast<std::uint32_t>(owned->size()) : 0;
    }
    // `size` as a reader keeps it; std::length_error when it holds no such size.
    static std::uint32_t Fit(std::size_t size);
    void Reset() {
        delete owned_;
        owned_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        pos_ = 0;
    }
    void Take(ByteReader& other) noexcept {
        const std::uint32_t pos = other.pos_;
        if (other.OwnsBytes()) {
            delete owned_;
            owned_ = std::exchange(other.owned_, nullptr);
            data_ = other.data_;
            size_ = other.size_;
        } else {
            Adopt(CopyOf(other));
        }
        pos_ = pos;
        other.Reset();
    }
    void Need(std::size_t count) const;
    template <typename T>
    T Read() {
        Need(sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += static_cast<std::uint32_t>(sizeof(T));
        return static_cast<T>(v);
    }

    // Kept small: a network message's reader lives in a Lua object beside its bytes, and the
    // collector paces itself by the bytes of the many short-lived ones. Plain fields in this
    // order (see Layout): compiled script code builds readers over bytes it copied itself.
    const std::uint8_t* data_ = nullptr;  // the bytes read: owned_'s, or those of Over
    std::uint32_t size_ = 0;
    std::uint32_t pos_ = 0;
    std::vector<std::uint8_t>* owned_ = nullptr;  // the bytes, when the reader owns them (its own)

public:
    // Where a reader keeps its fields, for code that lays one out without the class: a reader
    // over bytes it does not own is data, size and position at these offsets, and zeros.
    struct Fields {
        std::size_t data, size, position, owned;
    };
    static constexpr Fields Layout();
};

constexpr ByteReader::Fields ByteReader::Layout() {
    return {offsetof(ByteReader, data_), offsetof(ByteReader, size_), offsetof(ByteReader, pos_),
            offsetof(ByteReader, owned_)};
}
static_assert(std::is_standard_layout_v<ByteReader>);

}  // namespace engine::lua
