#pragma once
// CachedCast<T>(p): dynamic_cast<T*>(p) with the answer remembered per dynamic type. Looking a
// component up by type is a cast of every component on the object, and a failed dynamic_cast
// walks the class hierarchy comparing type names; the engine does it every frame (the UI's
// layout, scroll views, canvases). For a given most-derived type the cast either fails or
// moves the pointer by the same amount, so the first cast of each type is kept in a small
// table per target type. The type information's address is hashed (type informations lie
// close together, at strides that would fall into the same slots) and a type looks at a few
// slots from its own, so that the types an object has each keep a place; a type pushed out
// of its place is merely cast again.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace engine {
namespace cached_cast_detail {

struct Slot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool ok = false;
};
inline constexpr std::size_t kSlotBits = 6;
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
inline constexpr std::size_t kProbes = 4;
template <typename T>
inline thread_local Slot gSlots[kSlots + kProbes];

inline std::size_t SlotOf(const std::type_info& type) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(&type) * 0x9E3779B97F4A7C15ull) >>
                                    (64 - kSlotBits));
}

}  // namespace cached_cast_detail

// `From` must be a polymorphic class without virtual bases anywhere below it (the engine has
// none); null in, null out.
template <typename T, typename From>
T* CachedCast(From* p) {
    if (!p) return nullptr;
    const std::type_info& type = typeid(*p);
    cached_cast_detail::Slot* slots = cached_cast_detail::gSlots<T> + cached_cast_detail::SlotOf(type);
    for (std::size_t i = 0; i < cached_cast_detail::kProbes; ++i) {
        if (slots[i].type == &type) {
            if (!slots[i].ok) return nullptr;
            return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(p)) + slots[i].offset);
        }
    }
    T* t = dynamic_cast<T*>(p);
    // The first free place of the type's few, else its own slot.
    cached_cast_detail::Slot* place = slots;
    for (std::size_t i = 0; i < cached_cast_detail::kProbes; ++i) {
        if (!slots[i].type) {
            place = slots + i;
            break;
        }
    }
    place->type = &type;
    place->ok = t != nullptr;
    place->offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(p) : 0;
    return t;
}

}  // namespace engine
