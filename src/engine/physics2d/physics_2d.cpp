/*
 * Answers point and line queries by letting Box2D gather fixtures and turning them into colliders.
 * Each fixture passes through Usable, which applies the layer mask and the process-wide trigger
 * flag, before PointQuery or RayQuery keeps its collider. LinecastAll joins both kinds: colliders
 * around the start come first, then the ray's hits by distance. Linecast and Raycast take the
 * front of that list, as OverlapPoint does with the list from PointAll.
 */
#include "engine/physics2d/physics_2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/pose_2d.h"
#include "engine/physics2d/rigid_body_2d.h"

namespace engine {

using physics2d::Finite;
using physics2d::FromB2;
using physics2d::ToB2;

namespace {

bool gQueriesHitTriggers = true;
const ProcessReset kQueriesReset{[] { gQueriesHitTriggers = true; }};

Collider2D* Usable(b2Fixture* f, std::int32_t mask) {
    auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
    if (!c || !c->Alive() || !c->IsActiveAndEnabled() || !f->GetBody()->IsEnabled()) return nullptr;
    if (c->isTrigger && !gQueriesHitTriggers) return nullptr;
    const int layer = c->Owner()->Layer();
    // The range is tested before the shift, since shifting by 32 or more is undefined; the
    // unsigned cast keeps bit 31 usable. With the default mask ~(1 << 2), layer 2 gives 0 and is
    // refused, layer 3 gives 1 and passes.
    if (layer < 0 || layer >= Layers::kCount || !((static_cast<std::uint32_t>(mask) >> layer) & 1u)) return nullptr;
    return c;
}

struct PointQuery final : b2QueryCallback {
    b2Vec2 point;
    std::int32_t mask;
    std::vector<Collider2D*> found;
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = Usable(f, mask);
        // Box2D reports candidates by bounding box, so TestPoint decides. A collider with several
        // fixtures over the point is kept once.
        if (c && f->TestPoint(point) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return true;
    }
};

struct RayQuery final : b2RayCastCallback {
    std::int32_t mask;
    std::vector<RaycastHit2D> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider2D* c = Usable(f, mask);
        if (!c) return -1;  // not there for this query: go on as if it were not
        // The distance stays 0 here because the callback does not know the line's length;
        // LinecastAll fills it in.
        hits.push_back({c, FromB2(point), FromB2(normal), 0, fraction});
        return 1;  // all of them; sorted afterwards
    }
};

std::vector<Collider2D*> PointAll(Vector2 point, std::int32_t mask) {
    PointQuery q;
    q.point = ToB2(point);
    q.mask = mask;
    b2AABB box;
    box.lowerBound = q.point - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.point + b2Vec2(1e-4f, 1e-4f);
    PhysicsWorld2D::Get().World().QueryAABB(&q, box);
    // Making order, so the answer does not depend on Box2D's tree layout.
    std::sort(q.found.begin(), q.found.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->InstanceId() < b->InstanceId(); });
    return q.found;
}

}  // namespace

RigidBody2D* RaycastHit2D::Rigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
Transform* RaycastHit2D::GetTransform() const { return collider ? collider->GetTransform() : nullptr; }
SceneObject* RaycastHit2D::GameObject() const { return collider ? collider->Owner() : nullptr; }

std::vector<RaycastHit2D> Physics2D::LinecastAll(Vector2 start, Vector2 end, std::int32_t layerMask) {
    std::vector<RaycastHit2D> out;
    if (!Finite(start) || !Finite(end)) return out;
    const Vector2 d = end - start;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // What the line starts in is hit at its start (Box2D's ray cast leaves such shapes out).
    for (Collider2D* c : PointAll(start, layerMask)) {
        // The normal faces back along the line: from (0, 0) to (3, 4) it is (-0.6, -0.8). Without
        // a length there is no direction, so it stays zero.
        const Vector2 n = length > 0 ? Vector2{-d.x / length, -d.y / length} : Vector2{};
        out.push_back({c, start, n, 0, 0});
    }
    // Box2D's ray cast needs a length above zero, so a point test ends here.
    if (length <= 0) return out;
    RayQuery q;
    q.mask = layerMask;
    PhysicsWorld2D::Get().World().RayCast(&q, ToB2(start), ToB2(end));
    std::stable_sort(q.hits.begin(), q.hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    for (RaycastHit2D& h : q.hits) {
        bool known = false;
        // Skips colliders already hit at the start and the farther hits of a collider with several
        // fixtures; the sort has put its nearest hit first.
        for (const RaycastHit2D& o : out) known = known || o.collider == h.collider;
        if (known) continue;
        h.distance = h.fraction * length;
        out.push_back(h);
    }
    return out;
}

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, std::int32_t layerMask) {
    auto all = LinecastAll(start, end, layerMask);
    return all.empty() ? RaycastHit2D{} : all.front();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask) {
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // The negated comparisons also catch NaN. A direction without a usable length, or a negative
    // distance, becomes a point test at the origin.
    if (!(len > 0) || !std::isfinite(len) || !(distance >= 0)) return Linecast(origin, origin, layerMask);
    distance = std::min(distance, 1e6f);
    // Direction (3, 4) with distance 10 has length 5 and scale 2, so the line ends at origin + (6,
    // 8).
    return Linecast(origin, origin + direction * (distance / len), layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, std::int32_t layerMask) {
    if (!Finite(point)) return nullptr;
    auto all = PointAll(point, layerMask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, std::int32_t layerMask) {
    if (!Finite(point)) return {};
    return PointAll(point, layerMask);
}

Vector2 Physics2D::Gravity() { return PhysicsWorld2D::Get().Gravity(); }
// Gravity is kept in the world, so a world made later starts again with its constructor's value.
void Physics2D::SetGravity(Vector2 g) { PhysicsWorld2D::Get().SetGravity(g); }
bool Physics2D::QueriesHitTriggers() { return gQueriesHitTriggers; }
void Physics2D::SetQueriesHitTriggers(bool hit) { gQueriesHitTriggers = hit; }

// Changing the matrix alone would leave existing contacts as they were, because Box2D asks the
// filter again only for fixtures marked by Refilter.
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    Layers::IgnoreLayerCollision(a, b, ignore);
    // Pairs that already touch are dropped or found anew at the next step.
    for (b2Body* body = PhysicsWorld2D::Get().World().GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

}  // namespace engine
