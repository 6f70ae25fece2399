#pragma once
// Whether `a` is exactly the type `b`, for the per-frame walks over components. The program
// is linked statically, so each type has one type name and equal types have the same name
// pointer; comparing the pointers spares the string comparison that == does for every pair
// of different types (which is most of what such a walk asks).

#include <typeinfo>

namespace engine {

inline bool IsExactType(const std::type_info& a, const std::type_info& b) { return a.name() == b.name(); }

}  // namespace engine

#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// `object` as a T (a type derived from Base along one line of non-virtual bases), or null:
// dynamic_cast's answer, kept per dynamic type so that a walk asking the same of the same
// kinds of component every frame pays for the cast once per kind. Main thread only.
template <typename T, typename Base>
T* CachedCast(Base* object) {
    static_assert(std::is_base_of_v<Base, T>);
    if (!object) return nullptr;
    static std::vector<std::pair<const char*, bool>> known;
    const Base& ref = *object;
    const char* name = typeid(ref).name();
    for (const auto& [n, is] : known) {
        if (n == name) return is ? static_cast<T*>(object) : nullptr;
    }
    T* cast = dynamic_cast<T*>(object);
    // static_cast must land where dynamic_cast does; if it would not, never use the cache.
    const bool same = !cast || static_cast<T*>(object) == cast;
    if (same) known.emplace_back(name, cast != nullptr);
    return cast;
}

}  // namespace engine
