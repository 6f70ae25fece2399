#pragma once
// MeshInputs: everything a graphic's mesh is built from, written down value by value, so that
// the mesh a graphic kept from an earlier frame can be used again as long as the same values
// come out. The record is checked as it is written: Begin starts a pass over the record kept
// from the last one, each value is compared with the bytes at its place and, from the first
// that differs on, written over them; Changed tells whether anything differed. Values that
// are the same but written as other bits (0 and -0, another NaN) only cost a rebuild, never a
// stale mesh.
//
// Every graphic runs a pass each frame, so a pass is cheap: values of a fixed size are
// compared in place, word by word of their own width (a value just written to the stack is
// read back as it was written, never wider), and the record of an ordinary graphic lives
// inside the MeshInputs itself; longer records move to the heap.
//
// Variable-length values (texts, lists) are written with their length first, so that two
// different sets of values cannot run together into the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

class MeshInputs {
public:
    MeshInputs() = default;
    // The record may point into the object itself.
    MeshInputs(const MeshInputs&) = delete;
    MeshInputs& operator=(const MeshInputs&) = delete;

    // Starts a pass over the kept record.
    void Begin() {
        at_ = 0;
        changed_ = false;
    }
    // Whether the values of this pass differ from the last pass's (a record never written
    // counts as changed); the record then holds this pass's values.
    bool Changed() {
        if (at_ != size_) {
            changed_ = true;
            size_ = at_;
        }
        return changed_;
    }
    // Forgets the record, so that the next pass counts as changed.
    void Forget() { size_ = 0, at_ = 0, changed_ = true; }

    // Plain values: numbers, flags, enumerations and pointers (an address stands for the
    // object it points at, which the writer must know not to change behind it).
    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
    void Add(T value) {
        PutFixed<sizeof(T), sizeof(T)>(&value);
    }
    // A struct of plain values written whole: it must have no padding, whose bytes are
    // undefined (the caller's static_assert on its size says so). One block costs one check
    // of the pass's place where separate values cost one each, so a type writes its fixed
    // values as a block. A block of four- and eight-byte values is compared four bytes at a
    // time (never wider than the narrowest value it was written as).
    template <typename T>
        requires(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>)
    void AddBlock(const T& block) {
        if constexpr (sizeof(T) % 4 == 0 && alignof(T) >= 4) PutFixed<sizeof(T), 4>(&block);
        else PutFixed<sizeof(T), 1>(&block);
    }
    // Small structs of floats, which have no padding to leave undefined.
    void Add(Vector2 v) { PutFixed<sizeof v, 4>(&v); }
    void Add(Vector3 v) { PutFixed<sizeof v, 4>(&v); }
    void Add(const Color& c) { PutFixed<sizeof c, 4>(&c); }
    void Add(const Rect& r) { PutFixed<sizeof r, 4>(&r); }
    void Add(std::string_view text) {
        Add(text.size());
        Put(text.data(), text.size());
    }
    template <typename T>
        requires(std::is_arithmetic_v<T>)
    void Add(const std::vector<T>& values) {
        Add(values.size());
        Put(values.data(), values.size() * sizeof(T));
    }

private:
    static_assert(sizeof(Vector2) == 2 * sizeof(float) && sizeof(Vector3) == 3 * sizeof(float) &&
                  sizeof(Color) == 4 * sizeof(float) && sizeof(Rect) == 4 * sizeof(float));
    // Enough for the fixed values of every graphic type the engine has and a modifier or two.
    static constexpr std::size_t kInlineBytes = 192;

    template <std::size_t Width>
    using Word = std::conditional_t<
        Width == 8, std::uint64_t,
        std::conditional_t<Width == 4, std::uint32_t, std::conditional_t<Width == 2, std::uint16_t, std::uint8_t>>>;

    // N bytes compared with the record in place, in words of `Width` bytes.
    template <std::size_t N, std::size_t Width>
    void PutFixed(const void* value) {
        static_assert(N % Width == 0);
        const auto* bytes = static_cast<const unsigned char*>(value);
        if (!changed_ && at_ + N <= size_) {
            const unsigned char* kept = data_ + at_;
            Word<Width> diff = 0;
            for (std::size_t i = 0; i < N; i += Width) {
                Word<Width> a, b;
                std::memcpy(&a, kept + i, Width);
                std::memcpy(&b, bytes + i, Width);
                diff |= a ^ b;
                // Word by word, not joined into wider vector loads: a value the caller has just
                // written is read back at the width it was written, or the load waits for the
                // store to reach the cache.
                __asm__("" : "+r"(diff));
            }
            if (diff == 0) {
                at_ += N;
                return;
            }
        }
        Write(bytes, N);
    }
    void Put(const void* data, std::size_t n) {
        if (n == 0) return;
        if (!changed_ && at_ + n <= size_ && std::memcmp(data_ + at_, data, n) == 0) {
            at_ += n;
            return;
        }
        Write(static_cast<const unsigned char*>(data), n);
    }
    // From the first value that differs on, the pass writes over the record.
    void Write(const unsigned char* data, std::size_t n) {
        changed_ = true;
        if (at_ + n > capacity_) Grow(at_ + n);
        std::memcpy(data_ + at_, data, n);
        at_ += n;
        size_ = at_;
    }
    // The storage only grows: the record is written over in place pass after pass.
    void Grow(std::size_t least) {
        const std::size_t capacity = std::max<std::size_t>(2 * capacity_, least + 64);
        auto grown = std::make_unique<unsigned char[]>(capacity);
        std::memcpy(grown.get(), data_, at_);
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ = capacity;
    }

    unsigned char* data_ = inline_;
    std::size_t size_ = 0;  // bytes of the kept record
    std::size_t at_ = 0;    // where this pass is
    bool changed_ = false;
    std::size_t capacity_ = kInlineBytes;
    std::unique_ptr<unsigned char[]> heap_;
    alignas(8) unsigned char inline_[kInlineBytes];
};

}  // namespace engine
