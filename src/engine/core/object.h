#pragma once
// Base of everything that lives in a scene (scene objects and components): an identity that
// outlives the object, so references can tell that their target is gone.

#include <cstdint>
#include <memory>

namespace engine {

namespace detail {
struct Life {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object() : life_(std::make_shared<detail::Life>()), id_(++lastId_) {}
    virtual ~Object() { MarkDead(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the process, never reused.
    std::uint64_t InstanceId() const { return id_; }
    // False from the moment the object is destroyed (its memory may still exist briefly).
    bool Alive() const { return life_->alive; }
    // True once Destroy was called, before the end-of-frame destroy happens.
    bool DestroyPending() const { return destroyPending_; }

    const std::shared_ptr<detail::Life>& LifeToken() const { return life_; }

    // Changes whenever an object of the process dies: a pass that found its references alive
    // knows them alive while this stays the same, without looking at each again.
    static std::uint64_t DeathCount() { return deaths_; }

protected:
    void MarkDead() {
        life_->alive = false;
        ++deaths_;
    }

private:
    friend class Engine;
    friend class SceneObject;
    std::shared_ptr<detail::Life> life_;
    std::uint64_t id_;
    bool destroyPending_ = false;
    static inline std::uint64_t lastId_ = 0;
    static inline std::uint64_t deaths_ = 0;
};

}  // namespace engine
