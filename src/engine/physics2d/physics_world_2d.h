#pragma once
// PhysicsWorld2D: the Box2D world of the running engine. Made on first use; it steps in the
// engine's fixed steps, after FixedUpdate and the routines waiting for a fixed step:
//   1. poses given to transforms since the last step are taken over by the bodies
//   2. one Box2D step of the fixed delta time
//   3. dynamic and kinematic bodies write their poses into their transforms
//   4. contact and trigger callbacks: Enter for pairs that began touching in this step, Stay
//      for pairs that touched before and still do, Exit for pairs that stopped (or whose
//      collider was disabled or destroyed). Each goes to the components of both objects, the
//      first-made collider's object first; one failing callback does not stop the others.
// Whether two colliders meet at all is the layer collision matrix (layers.h) of their objects.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"
#include "engine/physics2d/collision_2d.h"

namespace engine {

class Engine;
class Collider2D;
class RigidBody2D;

class PhysicsWorld2D : public std::enable_shared_from_this<PhysicsWorld2D> {
public:
    // The world of the current engine (made, and hooked into its fixed step, on first use).
    static PhysicsWorld2D& Get();
    static std::shared_ptr<PhysicsWorld2D> Shared();
    // Drops the world (tests, and a new engine).
    static void Reset();
    ~PhysicsWorld2D();

    b2World& World() { return world_; }
    Vector2 Gravity() const;
    void SetGravity(Vector2 g);

    // One step of `dt` seconds with the sync and the callbacks (the fixed step calls it).
    void Step(float dt);
    int VelocityIterations = 8;
    int PositionIterations = 3;

    // Used by the bodies and colliders.
    void AddBody(RigidBody2D* body);
    void RemoveBody(RigidBody2D* body);
    void AddStatic(Collider2D* collider);
    void RemoveStatic(Collider2D* collider);
    // The collider's pairs end at once (Exit to both sides that are still there).
    void ForgetCollider(Collider2D* collider);
    void Refilter(Collider2D* collider);

private:
    PhysicsWorld2D();
    struct Filter final : b2ContactFilter {
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    };
    enum class Kind { Enter, Stay, Exit };
    struct Pending {
        Kind kind;
        Ref<Collider2D> a, b;
        bool trigger;
        std::array<ContactPoint2D, b2_maxManifoldPoints> points;  // as seen from a
        int pointCount = 0;
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;  // the two colliders' ids, older first

    void PushPoses();
    void WakeTouching(const Collider2D& moved);
    void PullPoses();
    void CollectContacts();
    template <typename Ends>
    void EndPairs(Ends&& ends, std::vector<Pending>& out);
    bool Listens(Collider2D* collider, Component::ContactHook hook) const;
    void FindListeners(Collider2D* collider) const;
    void Deliver(std::vector<Pending>& events);
    static void DeliverTo(Collider2D* own, Collider2D* other, Kind kind, bool trigger,
                          std::span<const ContactPoint2D> points, bool flip);

    b2World world_;
    Filter filter_;
    Engine* engine_ = nullptr;
    ListenerId hook_ = 0;
    std::vector<RigidBody2D*> bodies_;
    std::vector<Collider2D*> statics_;
    std::vector<Ref<Collider2D>> paired_;  // the colliders with touching pairs (Collider2D::pairs_)
    long stamp_ = 0;
    std::vector<Pending> pending_;
};

}  // namespace engine
