#pragma once
// Collider2D: a shape on a scene object that takes part in the physics. It belongs to the body
// on its object or the nearest parent; without one it is a static collider of its own. A
// trigger reports overlaps (OnTrigger...2D) but pushes nothing; a solid collider reports
// contacts (OnCollision...2D). Disabling the collider takes it out of the world.
//
// Shapes are in the object's local space (offset included) and follow its scale; a change of
// size or offset at run time takes effect through Rebuild().

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace engine {

class PhysicsWorld2D;
class RigidBody2D;

class Collider2D : public Component {
public:
    Vector2 offset;
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0;

    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool trigger);
    Vector2 Offset() const { return offset; }
    void SetOffset(Vector2 o);
    float Friction() const { return friction; }
    void SetFriction(float f);
    float Bounciness() const { return bounciness; }
    void SetBounciness(float b);
    // The body this collider belongs to; nullptr for a static collider of its own.
    RigidBody2D* AttachedRigidbody() const { return attached_; }
    // Whether `point` (world) is inside the shape.
    bool OverlapPoint(Vector2 point) const;

    // Puts the shape into the world anew (after a change of its settings or of the hierarchy).
    void Rebuild();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // The shape's outlines in the object's local space: convex polygons, or circles (centre and
    // radius), or edges. Implemented by each shape.
    struct Outline {
        enum Kind { Polygon, Circle, Chain } kind = Polygon;
        std::vector<Vector2> points;  // polygon corners / chain points / circle centre
        float radius = 0;
    };
    virtual void Outlines(std::vector<Outline>& out) const = 0;

private:
    friend class PhysicsWorld2D;
    friend class RigidBody2D;
    void Build();
    void Teardown();

    RigidBody2D* attached_ = nullptr;
    b2Body* ownBody_ = nullptr;  // a static body of its own when no RigidBody2D is above
    std::vector<b2Fixture*> fixtures_;
    std::weak_ptr<PhysicsWorld2D> world_;
    Vector2 syncPos_;  // own static body: the transform's pose as last seen
    // The pairs this collider touches with colliders made after it (the world's bookkeeping:
    // kept here, a pile of boxes finds each pair among a handful instead of in one big table).
    struct TouchingPair {
        std::uint64_t other;  // the other collider's id
        Ref<Collider2D> collider;
        bool trigger = false;
        long stamp = 0;  // the world's step in which it was last seen touching
    };
    std::vector<TouchingPair> pairs_;
    bool listed_ = false;            // in the world's list of colliders with pairs
    long listenStamp_ = -1;          // the world's step in which listenHooks_ was found
    unsigned char listenHooks_ = 0;  // the contact hooks some component of the objects has
    float syncAngle_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
    Vector2 Size() const { return size; }
    void SetSize(Vector2 s) {
        size = s;
        Rebuild();
    }

protected:
    void Outlines(std::vector<Outline>& out) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    float Radius() const { return radius; }
    void SetRadius(float r) {
        radius = r;
        Rebuild();
    }

protected:
    void Outlines(std::vector<Outline>& out) const override;
};

// A convex polygon of 3 to 8 corners.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const std::vector<Vector2>& Points() const { return points; }
    void SetPoints(std::vector<Vector2> p) {
        points = std::move(p);
        Rebuild();
    }

protected:
    void Outlines(std::vector<Outline>& out) const override;
};

// A line through the points (open); useful for ground and walls.
class EdgeCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};
    const std::vector<Vector2>& Points() const { return points; }
    void SetPoints(std::vector<Vector2> p) {
        points = std::move(p);
        Rebuild();
    }

protected:
    void Outlines(std::vector<Outline>& out) const override;
};

}  // namespace engine
