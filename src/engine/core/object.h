#pragma once
// Base of everything that lives in a scene (scene objects and components) or is loaded (assets):
// an identity that outlives the object, so references can tell that their target is gone. The
// life token is made the first time something asks for it: an object nobody refers to weakly
// costs no allocation for it.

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
    Object() : id_(++lastId_) {}
    virtual ~Object() { MarkDead(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the process, never reused.
    std::uint64_t InstanceId() const { return id_; }
    // False from the moment the object is destroyed (its memory may still exist briefly).
    bool Alive() const { return alive_; }
    // True once Destroy was called, before the end-of-frame destroy happens.
    bool DestroyPending() const { return destroyPending_; }

    // Shared with everything that must tell later whether the object still lives; one asked
    // for after the object died says dead. Made and read on the main thread only.
    const std::shared_ptr<detail::Life>& LifeToken() const {
        if (!life_) life_ = std::make_shared<detail::Life>(detail::Life{alive_});
        return life_;
    }

    // Changes whenever an object of the process dies: a pass that found its references alive
    // knows them alive while this stays the same, without looking at each again.
    static std::uint64_t DeathCount() { return deaths_; }

protected:
    void MarkDead() {
        alive_ = false;
        if (life_) life_->alive = false;
        ++deaths_;
    }

private:
    friend class Engine;
    friend class SceneObject;
    mutable std::shared_ptr<detail::Life> life_;
    std::uint64_t id_;
    bool alive_ = true;
    bool destroyPending_ = false;
    static inline std::uint64_t lastId_ = 0;
    static inline std::uint64_t deaths_ = 0;
};

}  // namespace engine
