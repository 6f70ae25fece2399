#pragma once
// MeshInputs: everything a graphic's mesh is built from, written down value by value, so that
// the mesh a graphic kept from an earlier frame can be used again as long as the same values
// come out. Two records are equal when the same bytes were written: a value written as
// different bits (0 and -0, another NaN) only costs a rebuild, never a stale mesh.
//
// Variable-length values (texts, lists) are written with their length first, so that two
// different sets of values cannot run together into the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

class MeshInputs {
public:
    void Clear() { size_ = 0; }
    bool operator==(const MeshInputs& other) const {
        return size_ == other.size_ && (size_ == 0 || std::memcmp(bytes_.data(), other.bytes_.data(), size_) == 0);
    }
    void Swap(MeshInputs& other) noexcept {
        bytes_.swap(other.bytes_);
        std::swap(size_, other.size_);
    }

    // Plain values: numbers, flags, enumerations and pointers (an address stands for the
    // object it points at, which the writer must know not to change behind it).
    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
    void Add(T value) {
        Append(&value, sizeof value);
    }
    // Small structs of floats, which have no padding to leave undefined.
    void Add(Vector2 v) { Append(&v, sizeof v); }
    void Add(Vector3 v) { Append(&v, sizeof v); }
    void Add(const Color& c) { Append(&c, sizeof c); }
    void Add(const Rect& r) { Append(&r, sizeof r); }
    void Add(std::string_view text) {
        Add(text.size());
        Append(text.data(), text.size());
    }
    template <typename T>
        requires(std::is_arithmetic_v<T>)
    void Add(const std::vector<T>& values) {
        Add(values.size());
        Append(values.data(), values.size() * sizeof(T));
    }

private:
    static_assert(sizeof(Vector2) == 2 * sizeof(float) && sizeof(Vector3) == 3 * sizeof(float) &&
                  sizeof(Color) == 4 * sizeof(float) && sizeof(Rect) == 4 * sizeof(float));

    void Append(const void* data, std::size_t n) {
        if (n == 0) return;
        // The storage only grows: a record is written anew every frame into the same bytes.
        if (size_ + n > bytes_.size()) bytes_.resize(std::max<std::size_t>(2 * bytes_.size(), size_ + n + 64));
        std::memcpy(bytes_.data() + size_, data, n);
        size_ += n;
    }

    std::vector<unsigned char> bytes_;
    std::size_t size_ = 0;
};

}  // namespace engine
