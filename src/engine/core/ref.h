#pragma once
// Ref<T>: a reference to a scene object or component that reads as empty once its target is
// destroyed. The game's "destroyed or absent" checks are `if (ref)` / `ref.Get() == nullptr`.

#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: implicit, as pointers are
    Ref(T* target) {        // NOLINT: implicit, as pointers are
        if (target && target->Alive()) {
            ptr_ = target;
            life_ = target->LifeToken();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // Two empty references are equal, as two destroyed targets are (both read as "none").
    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
