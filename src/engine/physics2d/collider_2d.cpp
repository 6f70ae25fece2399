/*
 * Turns a collider's outlines into Box2D fixtures, on the body of the RigidBody2D at or above its
 * object, or else on a static body of its own. Build tears down what was there, picks the body,
 * asks the subclass for outlines, and maps their points into the body's frame. Setters change a
 * field and go through Rebuild, which does nothing while the component is inactive, since OnEnable
 * builds later with the new values. The world is held weakly, so a collider that outlives it just
 * drops its pointers.
 */
#include "engine/physics2d/collider_2d.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/pose_2d.h"
#include "engine/physics2d/rigid_body_2d.h"

namespace engine {

using physics2d::Finite;
using physics2d::FromB2;
using physics2d::ToB2;

namespace {

// Box2D gives up (an assertion) on polygons it cannot make a hull of: fewer than three points
// that are apart, or all on one line. Such shapes are refused here with a message instead.
bool UsablePolygon(const std::vector<b2Vec2>& pts) {
    if (pts.size() < 3 || pts.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
    // Points nearer than half the slop count as one, the distance at which b2PolygonShape::Set
    // welds them itself, so the corner count here agrees with Box2D's.
    const float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> unique;
    for (const b2Vec2& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        bool same = false;
        for (const b2Vec2& q : unique) same = same || b2DistanceSquared(p, q) < weld * weld;
        if (!same) unique.push_back(p);
    }
    if (unique.size() < 3) return false;
    // The largest cross product over all triples is twice the area of the biggest triangle: 1 for
    // a unit square, 0 for points on one line. With at most 8 points that is 56 triples.
    float best = 0;
    for (std::size_t i = 0; i < unique.size(); ++i)
        for (std::size_t j = i + 1; j < unique.size(); ++j)
            for (std::size_t k = j + 1; k < unique.size(); ++k)
                best = std::max(best, std::fabs(b2Cross(unique[j] - unique[i], unique[k] - unique[i])));
    return best > 1e-4f;
}

}  // namespace

void Collider2D::SetIsTrigger(bool trigger) {
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    Rebuild();
}

void Collider2D::SetOffset(Vector2 o) {
    offset = o;
    Rebuild();
}

void Collider2D::SetFriction(float f) {
    friction = f;
    Rebuild();
}

void Collider2D::SetBounciness(float b) {
    bounciness = b;
    Rebuild();
}

void Collider2D::Rebuild() {
    if (IsActiveAndEnabled()) Build();
}

void Collider2D::OnEnable() { Build(); }

void Collider2D::OnDisable() { Teardown(); }

// When OnDisable ran before, fixtures_ is empty and both body pointers are null, so nothing is
// destroyed twice.
void Collider2D::OnDestroy() { Teardown(); }

void Collider2D::Build() {
    Teardown();
    auto world = PhysicsWorld2D::Shared();
    world_ = world;
    RigidBody2D* rb = Owner()->GetComponentInParent<RigidBody2D>();
    b2Body* target = nullptr;
    // A RigidBody2D whose body_ is null counts as absent, and the collider is static until it is
    // built again.
    if (rb && rb->body_) {
        attached_ = rb;
        target = rb->body_;
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        syncPos_ = physics2d::WorldPosition(*GetTransform());
        syncAngle_ = physics2d::WorldAngle(*GetTransform());
        def.position = ToB2(syncPos_);
        def.angle = syncAngle_;
        ownBody_ = world->World().CreateBody(&def);
        world->AddStatic(this);
        target = ownBody_;
    }
    const b2Transform frame = target->GetTransform();
    const Transform& own = *GetTransform();
    const Vector3 scale = own.LossyScale();
    auto toBody = [&](Vector2 local) {
        // The offset is added before the transform, so it turns and scales with the object. b2MulT
        // then takes the world point into the body's frame, where fixture shapes live: with the
        // object at x = 5 and an unrotated body at x = 3, local 0 becomes 2.
        const Vector3 w = own.TransformPoint({local.x + offset.x, local.y + offset.y, 0});
        return b2MulT(frame, b2Vec2(w.x, w.y));
    };
    std::vector<Outline> outlines;
    Outlines(outlines);
    b2FixtureDef fd;
    fd.density = 1;
    fd.friction = friction;
    fd.restitution = bounciness;
    fd.isSensor = isTrigger;
    // Leads from a fixture back to its collider, so a fixture must not outlive this object.
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    auto refuse = [this](const char* what) {
        Log::Error(std::string("Collider2D on '") + Owner()->Name() + "': " + what + "; the shape is left out");
    };
    for (const Outline& o : outlines) {
        if (o.kind == Outline::Circle) {
            // A Box2D circle cannot be stretched, so the larger scale wins: radius 0.5 at scale
            // (2, -3) gives 1.5.
            const float r = o.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
            if (o.points.empty() || !Finite(o.points[0]) || !(r > 0) || !std::isfinite(r)) {
                refuse("a circle needs a radius above 0");
                continue;
            }
            b2CircleShape shape;
            shape.m_p = toBody(o.points[0]);
            shape.m_radius = r;
            fd.shape = &shape;
            // CreateFixture clones the shape, so the local one may go out of scope.
            fixtures_.push_back(target->CreateFixture(&fd));
        } else if (o.kind == Outline::Polygon) {
            std::vector<b2Vec2> pts;
            for (Vector2 p : o.points) pts.push_back(toBody(p));
            if (!UsablePolygon(pts)) {
                refuse("a polygon needs 3 to 8 corners that enclose an area");
                continue;
            }
            b2PolygonShape shape;
            shape.Set(pts.data(), static_cast<int>(pts.size()));
            fd.shape = &shape;
            fixtures_.push_back(target->CreateFixture(&fd));
        } else {
            if (o.points.size() < 2) {
                refuse("an edge needs at least 2 points");
                continue;
            }
            for (std::size_t i = 0; i + 1 < o.points.size(); ++i) {
                const b2Vec2 a = toBody(o.points[i]), b = toBody(o.points[i + 1]);
                // Just this segment is dropped and the rest still go in; n points give at most n -
                // 1 fixtures.
                if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
                    b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) {
                    refuse("an edge segment is too short");
                    continue;
                }
                b2EdgeShape shape;
                shape.SetTwoSided(a, b);
                fd.shape = &shape;
                fixtures_.push_back(target->CreateFixture(&fd));
            }
        }
    }
    // Box2D works out a body's mass anew from its fixtures when one with density is added or
    // destroyed, so ApplyMass has to come after the whole set. Teardown does the same.
    if (attached_) attached_->ApplyMass();
}

void Collider2D::Teardown() {
    auto world = world_.lock();
    if (!world) {
        fixtures_.clear();
        ownBody_ = nullptr;
        attached_ = nullptr;
        return;
    }
    world->ForgetCollider(this);
    if (ownBody_) {
        world->RemoveStatic(this);
        world->World().DestroyBody(ownBody_);  // its fixtures go with it
        ownBody_ = nullptr;
    } else if (attached_ && attached_->body_) {
        // Reached only while the rigid body still has its Box2D body; once that is destroyed the
        // fixtures have gone with it and these pointers must not be used.
        for (b2Fixture* f : fixtures_) attached_->body_->DestroyFixture(f);
        attached_->ApplyMass();
    }
    fixtures_.clear();
    attached_ = nullptr;
}

// A Box2D edge encloses nothing, so an EdgeCollider2D answers false for every point, as does a
// collider without fixtures.
bool Collider2D::OverlapPoint(Vector2 point) const {
    for (b2Fixture* f : fixtures_)
        if (f->TestPoint(ToB2(point))) return true;
    return false;
}

void BoxCollider2D::Outlines(std::vector<Outline>& out) const {
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!(size.x > 0) || !(size.y > 0)) {
        Log::Error("BoxCollider2D on '" + Owner()->Name() + "': the size must be above 0 both ways");
        return;
    }
    const float hx = size.x / 2, hy = size.y / 2;
    out.push_back({Outline::Polygon, {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}, 0});
}

void CircleCollider2D::Outlines(std::vector<Outline>& out) const { out.push_back({Outline::Circle, {{0, 0}}, radius}); }

void PolygonCollider2D::Outlines(std::vector<Outline>& out) const { out.push_back({Outline::Polygon, points, 0}); }

void EdgeCollider2D::Outlines(std::vector<Outline>& out) const { out.push_back({Outline::Chain, points, 0}); }

}  // namespace engine
