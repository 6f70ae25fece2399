#pragma once
// CachedCast<T>(p): dynamic_cast<T*>(p) with the answer remembered per dynamic type. Looking a
// component up by type is a cast of every component on the object, and a failed dynamic_cast
// walks the class hierarchy comparing type names; the engine does it every frame (the UI's
// layout, scroll views, canvases). For a given most-derived type the cast either fails or
// moves the pointer by the same amount, so the first cast of each type is kept in a small
// table per target type; a type pushed out of its slot is merely cast again.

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
inline constexpr std::size_t kSlots = 32;
template <typename T>
inline thread_local Slot gSlots[kSlots];

}  // namespace cached_cast_detail

// `From` must be a polymorphic class without virtual bases anywhere below it (the engine has
// none); null in, null out.
template <typename T, typename From>
T* CachedCast(From* p) {
    if (!p) return nullptr;
    const std::type_info& type = typeid(*p);
    auto& slot =
        cached_cast_detail::gSlots<T>[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % cached_cast_detail::kSlots];
    if (slot.type == &type) {
        if (!slot.ok) return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(p)) + slot.offset);
    }
    T* t = dynamic_cast<T*>(p);
    slot.type = &type;
    slot.ok = t != nullptr;
    slot.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(p) : 0;
    return t;
}

}  // namespace engine
