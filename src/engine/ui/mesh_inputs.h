#pragma once
// MeshInputs: everything a graphic's mesh is built from, written down value by value, so that
// the mesh a graphic kept from an earlier frame can be used again as long as the same values
// come out. The record is checked as it is written: Begin starts a pass over the record kept
// from the last one, each value is compared with the bytes at its place and, from the first
// that differs on, written over them; Changed tells whether anything differed. Values that
// are the same but written as other bits (0 and -0, another NaN) only cost a rebuild, never a
// stale mesh.
//
// Variable-length values (texts, lists) are written with their length first, so that two
// different sets of values cannot run together into the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

class MeshInputs {
public:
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
        Put(&value, sizeof value);
    }
    // A struct of plain values written whole: it must have no padding, whose bytes are
    // undefined (the caller's static_assert on its size says so).
    template <typename T>
        requires(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>)
    void AddBlock(const T& block) {
        Put(&block, sizeof block);
    }
    // Small structs of floats, which have no padding to leave undefined.
    void Add(Vector2 v) { Put(&v, sizeof v); }
    void Add(Vector3 v) { Put(&v, sizeof v); }
    void Add(const Color& c) { Put(&c, sizeof c); }
    void Add(const Rect& r) { Put(&r, sizeof r); }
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

    void Put(const void* data, std::size_t n) {
        if (n == 0) return;
        if (!changed_ && at_ + n <= size_ && std::memcmp(bytes_.data() + at_, data, n) == 0) {
            at_ += n;
            return;
        }
        changed_ = true;
        // The storage only grows: the record is written over in place pass after pass.
        if (at_ + n > bytes_.size()) bytes_.resize(std::max<std::size_t>(2 * bytes_.size(), at_ + n + 64));
        std::memcpy(bytes_.data() + at_, data, n);
        at_ += n;
        size_ = at_;
    }

    std::vector<unsigned char> bytes_;
    std::size_t size_ = 0;  // bytes of the kept record
    std::size_t at_ = 0;    // where this pass is
    bool changed_ = false;
};

}  // namespace engine
