/*
 * Keeps one Box2D world for the current engine and runs it from a fixed-step hook. A step copies
 * changed transforms into bodies, applies requested moves, advances Box2D, writes the results back
 * and then compares touching contacts with the pairs remembered from earlier steps. The
 * differences become events, which are delivered only after the world and the pair lists are up to
 * date, so component code can change or destroy objects. Each pair is stored once, on the collider
 * with the lower instance id, and a step counter marks which pairs and listener lookups are
 * current.
 */
#include "engine/physics2d/physics_world_2d.h"

#include <algorithm>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/pose_2d.h"
#include "engine/physics2d/rigid_body_2d.h"

namespace engine {

using physics2d::FromB2;
using physics2d::ToB2;

namespace {

// A function-local static is made on the first call, so the slot can be used whatever the order in
// which other files initialize their globals.
std::shared_ptr<PhysicsWorld2D>& Slot() {
    static std::shared_ptr<PhysicsWorld2D> world;
    return world;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// Turns an exception from a component's callback into a log entry, so the loop in DeliverTo goes
// on to the next receiver. The second handler is for thrown values that are not std::exception.
template <typename Fn>
void Guarded(Component* c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(std::string(hook) + " of '" + c->Owner()->Name() + "': " + e.what());
    } catch (...) {
        Log::Exception(std::string(hook) + " of '" + c->Owner()->Name() + "' failed");
    }
}

}  // namespace

// The result is a reference, so the fallback for a missing or dead object has to be a static
// string that outlives the call.
const std::string& Collision2D::Tag() const {
    static const std::string none;
    return gameObject && gameObject->Alive() ? gameObject->Tag() : none;
}

// -1 lies outside the range 0 to 31 and so cannot be mistaken for a layer.
int Collision2D::Layer() const { return gameObject && gameObject->Alive() ? gameObject->Layer() : -1; }

// For two fixtures with colliders the layer matrix alone decides, and Box2D's category bits and
// groups are not consulted. Fixtures without a collider keep Box2D's own rule.
bool PhysicsWorld2D::Filter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const Collider2D* ca = ColliderOf(a);
    const Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return b2ContactFilter::ShouldCollide(a, b);
    return Layers::Collide(ca->Owner()->Layer(), cb->Owner()->Layer());
}

// Box2D stores only a pointer to the filter, which is why the filter is a member and lives as long
// as the world.
PhysicsWorld2D::PhysicsWorld2D() : world_(b2Vec2(0, -9.81f)) { world_.SetContactFilter(&filter_); }

PhysicsWorld2D::~PhysicsWorld2D() {
    // The engine may already be gone, so its pointer is compared with the current one before it is
    // used.
    if (engine_ && engine_ == Engine::Current()) engine_->RemovePhaseHook(Phase::FixedStep, hook_);
    // The components outlive the world here: they forget their Box2D parts, which the world
    // frees with itself.
    for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
        // Pairs and the listed_ flag are cleared too: a stale flag would keep the collider out of
        // the next world's paired_ list.
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            if (Collider2D* c = ColliderOf(f)) {
                c->pairs_.clear();
                c->listed_ = false;
                c->fixtures_.clear();
                c->ownBody_ = nullptr;
                c->attached_ = nullptr;
            }
        }
    }
    for (RigidBody2D* rb : bodies_) rb->body_ = nullptr;
}

std::shared_ptr<PhysicsWorld2D> PhysicsWorld2D::Shared() {
    auto& slot = Slot();
    Engine* engine = Engine::Current();
    if (!slot || slot->engine_ != engine) {
        // The old world is released before the new one is made, so its destructor can detach the
        // colliders and bodies first.
        slot.reset();
        slot = std::shared_ptr<PhysicsWorld2D>(new PhysicsWorld2D());
        slot->engine_ = engine;
        if (engine) {
            // The hook holds the world weakly, so it does not keep a dropped world alive. Locking
            // it for the call also means that a callback which resets the world does not free it
            // in the middle of its own step.
            std::weak_ptr<PhysicsWorld2D> weak = slot;
            slot->hook_ = engine->AddPhaseHook(Phase::FixedStep, [weak] {
                if (auto w = weak.lock()) w->Step(Engine::Get().FixedDeltaTime());
            });
        }
    }
    return slot;
}

PhysicsWorld2D& PhysicsWorld2D::Get() { return *Shared(); }

// Releases the slot's share only; the world lives on while someone else holds the pointer from
// Shared.
void PhysicsWorld2D::Reset() { Slot().reset(); }

namespace {
const ProcessReset kWorldReset{&PhysicsWorld2D::Reset};
}  // namespace

Vector2 PhysicsWorld2D::Gravity() const { return FromB2(world_.GetGravity()); }

void PhysicsWorld2D::SetGravity(Vector2 g) { world_.SetGravity(ToB2(g)); }

// The list holds plain pointers that each step follows, so a body must be removed before it is
// destroyed. The same holds for statics_.
void PhysicsWorld2D::AddBody(RigidBody2D* body) { bodies_.push_back(body); }

void PhysicsWorld2D::RemoveBody(RigidBody2D* body) { std::erase(bodies_, body); }

void PhysicsWorld2D::AddStatic(Collider2D* collider) { statics_.push_back(collider); }

void PhysicsWorld2D::RemoveStatic(Collider2D* collider) { std::erase(statics_, collider); }

// Box2D does not ask the filter again by itself for a contact it has accepted, so a change in the
// answer, such as a new layer, needs this call.
void PhysicsWorld2D::Refilter(Collider2D* collider) {
    for (b2Fixture* f : collider->fixtures_) f->Refilter();
}

void PhysicsWorld2D::Step(float dt) {
    PushPoses();
    std::vector<std::pair<RigidBody2D*, b2Vec2>> moved;
    for (RigidBody2D* rb : bodies_) {
        // A move requested while there is no Box2D body stays pending for a later step.
        if (!rb->hasMove_ || !rb->body_) continue;
        rb->hasMove_ = false;
        // Box2D does not move static bodies by velocity, so the target is set directly.
        if (rb->body_->GetType() == b2_staticBody) {
            rb->body_->SetTransform(ToB2(rb->moveTarget_), rb->body_->GetAngle());
            continue;
        }
        moved.emplace_back(rb, rb->body_->GetLinearVelocity());
        // The move is made as a velocity so that the body meets contacts on its way instead of
        // jumping. From x = 1 to 1.5 with dt = 0.02 this gives 25 units per second, which covers
        // 0.5 in one step.
        rb->body_->SetLinearVelocity(1.f / dt * (ToB2(rb->moveTarget_) - rb->body_->GetPosition()));
        rb->body_->SetAwake(true);
    }
    // Layer changes since the last step count for new pairs.
    world_.Step(dt, VelocityIterations, PositionIterations);
    // Puts back the velocity from before the move, or the body would fly on at the speed of the
    // move. This comes before delivery, so callbacks see the restored value.
    for (auto& [rb, v] : moved) rb->body_->SetLinearVelocity(v);
    PullPoses();
    CollectContacts();
    std::vector<Pending> events;
    // Callbacks can reach ForgetCollider, which erases from pending_. Delivering from a local list
    // keeps the loop's elements in place.
    events.swap(pending_);
    Deliver(events);
}

void PhysicsWorld2D::PushPoses() {
    for (RigidBody2D* rb : bodies_) {
        if (!rb->body_) continue;
        const Transform& t = *rb->GetTransform();
        // A quick way out: the transform still holds exactly what PullPoses wrote, so nobody has
        // moved it since.
        if (rb->wrote_ && physics2d::Holds(t, rb->wrotePosition_, rb->wroteRotation_)) continue;
        rb->wrote_ = false;
        const Vector2 p = physics2d::WorldPosition(t);
        const float a = physics2d::WorldAngle(t);
        // Only a real change is pushed. Setting the same pose every step would wake resting bodies
        // and override the simulation.
        if (physics2d::SamePose(p, a, rb->syncPos_, rb->syncAngle_)) continue;
        rb->body_->SetTransform(ToB2(p), a);
        rb->body_->SetAwake(true);
        rb->syncPos_ = p;
        rb->syncAngle_ = a;
    }
    for (Collider2D* c : statics_) {
        if (!c->ownBody_) continue;
        const Transform& t = *c->GetTransform();
        const Vector2 p = physics2d::WorldPosition(t);
        const float a = physics2d::WorldAngle(t);
        if (physics2d::SamePose(p, a, c->syncPos_, c->syncAngle_)) continue;
        c->ownBody_->SetTransform(ToB2(p), a);
        c->syncPos_ = p;
        c->syncAngle_ = a;
        WakeTouching(*c);
    }
}

// A static collider moved onto a resting body: Box2D would not look at the pair while the body
// sleeps, so the body is woken for the contact to begin (a scrolling world moves its statics
// past a player that stands still).
void PhysicsWorld2D::WakeTouching(const Collider2D& moved) {
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            // Only dynamic bodies respond to a static one, so kinematic bodies are left alone. The
            // search uses bounding boxes, so a body that is merely close may be woken as well.
            if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
            return true;
        }
    } waker;
    for (b2Fixture* f : moved.fixtures_) {
        // A shape such as a chain has several children, each with its own bounding box.
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) world_.QueryAABB(&waker, f->GetAABB(i));
    }
}

void PhysicsWorld2D::PullPoses() {
    for (RigidBody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        const Vector2 p = FromB2(b->GetPosition());
        const float a = b->GetAngle();
        // A body that has not moved, for example a sleeping one, leaves its transform untouched.
        if (physics2d::SamePose(p, a, rb->syncPos_, rb->syncAngle_)) continue;
        Transform& t = *rb->GetTransform();
        physics2d::WritePose(t, p, a);
        // The pose is read back from the transform instead of taken from the body, so rounding in
        // the conversion does not look like an outside move in the next PushPoses.
        rb->syncPos_ = physics2d::WorldPosition(t);
        rb->syncAngle_ = physics2d::WorldAngle(t);
        // The shortcut is valid only without a parent: when a parent moves, the child's local pose
        // stays the same while its world pose changes.
        rb->wrote_ = !t.Parent();
        rb->wrotePosition_ = t.LocalPosition();
        rb->wroteRotation_ = t.LocalRotation();
    }
}

// Whether a component on the collider's object, or on its body's object, has `hook`; found
// once a step for each collider (most have many contacts in a pile).
bool PhysicsWorld2D::Listens(Collider2D* collider, Component::ContactHook hook) const {
    // The stamp changes once per CollectContacts, so the components are scanned at most once per
    // collider and step. DeliverTo checks them again before calling.
    if (collider->listenStamp_ != stamp_) FindListeners(collider);
    return (collider->listenHooks_ & hook) != 0;
}

void PhysicsWorld2D::FindListeners(Collider2D* collider) const {
    collider->listenStamp_ = stamp_;
    unsigned char hooks = 0;
    const SceneObject* own = collider->Owner();
    const RigidBody2D* body = collider->AttachedRigidbody();
    // When the body sits on the collider's own object the second entry is null, so the object is
    // not scanned twice.
    const SceneObject* objects[2] = {own, body && body->Owner() != own ? body->Owner() : nullptr};
    for (const SceneObject* o : objects) {
        if (!o) continue;
        for (const auto& c : o->Components()) {
            if (!c->IsActiveAndEnabled()) continue;
            // The hooks are single bits, so doubling walks from the first to the last and the
            // results combine into one mask.
            for (unsigned char h = Component::kCollisionEnter; h <= Component::kTriggerExit; h <<= 1)
                if (c->WantsContactHook(static_cast<Component::ContactHook>(h))) hooks |= h;
        }
    }
    collider->listenHooks_ = hooks;
}

// Takes the pairs for which `ends(a, pair)` holds out of the colliders' lists and appends
// their Exit, in the order of the colliders' making.
template <typename Ends>
void PhysicsWorld2D::EndPairs(Ends&& ends, std::vector<Pending>& out) {
    std::vector<std::pair<Key, Pending>> ended;
    // The index advances only when the entry stays. A removed entry is replaced by the last one,
    // which must be looked at in the same place.
    for (std::size_t i = 0; i < paired_.size();) {
        Collider2D* a = paired_[i].Get();
        if (!a) {  // gone without a goodbye: nothing left to tell
            paired_[i] = std::move(paired_.back());
            paired_.pop_back();
            continue;
        }
        std::erase_if(a->pairs_, [&](const Collider2D::TouchingPair& p) {
            if (!ends(*a, p)) return false;
            // The Exit uses the trigger state stored when the pair was last seen touching, and
            // carries no contact points.
            ended.push_back(
                {{a->InstanceId(), p.other}, {Kind::Exit, Ref<Collider2D>(a), p.collider, p.trigger, {}, 0}});
            return true;
        });
        if (a->pairs_.empty()) {
            a->listed_ = false;
            paired_[i] = std::move(paired_.back());
            paired_.pop_back();
            continue;
        }
        ++i;
    }
    // Swapping entries about leaves paired_ in no useful order, so the ids decide: (3, 9) comes
    // before (5, 6). Only the keys are compared.
    std::sort(ended.begin(), ended.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [key, ev] : ended) out.push_back(std::move(ev));
}

void PhysicsWorld2D::CollectContacts() {
    // One increment makes the listener lookups outdated and leaves each known pair unseen until a
    // contact marks it again. New pairs start at 0, which never equals the current stamp.
    ++stamp_;
    for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext()) {
        // Box2D lists a contact as soon as bounding boxes overlap, so being in the list does not
        // yet mean touching.
        if (!c->IsTouching()) continue;
        Collider2D* fa = ColliderOf(c->GetFixtureA());
        Collider2D* fb = ColliderOf(c->GetFixtureB());
        if (!fa || !fb || fa == fb) continue;
        // Box2D may give the fixtures in either order. With ids 12 and 7, collider 7 becomes a and
        // keeps the pair, so the next step finds it again even if the order changes.
        const bool swap = fb->InstanceId() < fa->InstanceId();
        Collider2D* a = swap ? fb : fa;
        Collider2D* b = swap ? fa : fb;
        const std::uint64_t other = b->InstanceId();
        auto it = std::find_if(a->pairs_.begin(), a->pairs_.end(),
                               [other](const Collider2D::TouchingPair& p) { return p.other == other; });
        const bool fresh = it == a->pairs_.end();
        if (fresh) {
            // The flag keeps a collider with several pairs from entering paired_ more than once.
            if (!a->listed_) {
                a->listed_ = true;
                paired_.emplace_back(a);
            }
            it = a->pairs_.insert(a->pairs_.end(), {other, Ref<Collider2D>(b), false, 0});
        }
        Collider2D::TouchingPair& pair = *it;
        if (pair.stamp == stamp_) continue;  // another shape of the same two colliders
        const bool trigger = a->isTrigger || b->isTrigger;
        pair.stamp = stamp_;
        pair.trigger = trigger;
        // A pair that began or went on touching is news only to a component with that hook.
        const Component::ContactHook hook = fresh ? (trigger ? Component::kTriggerEnter : Component::kCollisionEnter)
                                                  : (trigger ? Component::kTriggerStay : Component::kCollisionStay);
        // The pair is recorded before this exit, so its later Stay and Exit are right even if
        // nobody listened at the start.
        if (!Listens(a, hook) && !Listens(b, hook)) continue;
        Pending ev{fresh ? Kind::Enter : Kind::Stay, a, b, trigger, {}, 0};
        if (!trigger) {
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            const int n = std::min(c->GetManifold()->pointCount, b2_maxManifoldPoints);
            // Box2D's normal runs from fixture A to fixture B, so it is reversed when the
            // colliders were swapped.
            const b2Vec2 normal = swap ? -wm.normal : wm.normal;  // from a towards b
            for (int i = 0; i < n; ++i)
                ev.points[static_cast<std::size_t>(i)] = {FromB2(wm.points[i]), FromB2(normal), wm.separations[i]};
            ev.pointCount = n;
        }
        pending_.push_back(std::move(ev));
    }
    // A pair not seen touching in this step has ended.
    const long now = stamp_;
    // Runs after the contact loop, so Exits follow the Enters and Stays of the same step.
    EndPairs([now](const Collider2D&, const Collider2D::TouchingPair& p) { return p.stamp != now; }, pending_);
}

void PhysicsWorld2D::ForgetCollider(Collider2D* collider) {
    std::vector<Pending> ended;
    EndPairs(
        [collider](const Collider2D& a, const Collider2D::TouchingPair& p) {
            // The collider can be the keeper of a pair or the other side of one, so both are
            // checked. Pairs whose other collider is already gone are cleared out on the way.
            return &a == collider || p.collider.Get() == collider || !p.collider;
        },
        ended);
    // Waiting events are dropped, or an Enter or Stay could arrive after the Exit delivered below.
    std::erase_if(pending_, [collider](const Pending& p) { return p.a.Get() == collider || p.b.Get() == collider; });
    Engine* e = Engine::Current();
    // The pairs are already removed at this point; while the engine shuts down only the callbacks
    // are left out.
    if (ended.empty() || (e && e->ShuttingDown())) return;
    Deliver(ended);
}

void PhysicsWorld2D::Deliver(std::vector<Pending>& events) {
    for (const Pending& ev : events) {
        Collider2D* a = ev.a.Get();
        Collider2D* b = ev.b.Get();
        if (!a || !b) continue;
        const std::span<const ContactPoint2D> points(ev.points.data(), static_cast<std::size_t>(ev.pointCount));
        DeliverTo(a, b, ev.kind, ev.trigger, points, false);
        // Callbacks on the first side may have destroyed either collider, so both are looked up
        // again before the second side is told.
        if (ev.a.Get() && ev.b.Get()) DeliverTo(b, a, ev.kind, ev.trigger, points, true);
    }
}

void PhysicsWorld2D::DeliverTo(Collider2D* own, Collider2D* other, Kind kind, bool trigger,
                               std::span<const ContactPoint2D> points, bool flip) {
    const Component::ContactHook hook = trigger ? (kind == Kind::Enter  ? Component::kTriggerEnter
                                                   : kind == Kind::Stay ? Component::kTriggerStay
                                                                        : Component::kTriggerExit)
                                                : (kind == Kind::Enter  ? Component::kCollisionEnter
                                                   : kind == Kind::Stay ? Component::kCollisionStay
                                                                        : Component::kCollisionExit);
    // The collider's object hears of it, and the body's object when the collider is on a child;
    // only components that have the hook (most have none, and a pile of boxes has many pairs).
    std::vector<Ref<Component>> receivers;
    SceneObject* objects[2] = {own->Owner(), own->AttachedRigidbody() ? own->AttachedRigidbody()->Owner() : nullptr};
    if (objects[1] == objects[0]) objects[1] = nullptr;
    for (SceneObject* o : objects) {
        if (!o) continue;
        // Receivers are collected as references before any is called, because a callback may add
        // or remove components and upset a running loop over the object's list.
        for (const auto& c : o->Components())
            if (c->IsActiveAndEnabled() && c->WantsContactHook(hook)) receivers.emplace_back(c.get());
    }
    if (receivers.empty()) return;
    Collision2D collision;
    if (!trigger) {
        // The details are seen from the receiver: the main fields describe the other collider, and
        // otherCollider is its own.
        collision.gameObject = other->Owner();
        collision.transform = other->GetTransform();
        collision.collider = other;
        collision.otherCollider = own;
        collision.rigidbody = other->AttachedRigidbody();
        // A side without a rigid body counts as standing still. With the other at (0, -3) and this
        // side at (1, 0), the relative velocity is (-1, -3).
        const Vector2 vo = collision.rigidbody ? collision.rigidbody->Velocity() : Vector2{};
        const Vector2 vs = own->AttachedRigidbody() ? own->AttachedRigidbody()->Velocity() : Vector2{};
        collision.relativeVelocity = vo - vs;
        collision.contacts.assign(points.begin(), points.end());
        // Points are stored as seen from a. Reversing the normals for b makes them run from the
        // receiver's collider to the other one on both sides.
        if (flip)
            for (ContactPoint2D& p : collision.contacts) p.normal = -p.normal;
    }
    const Ref<Collider2D> otherRef(other);
    for (const Ref<Component>& r : receivers) {
        Component* c = r.Get();
        // Checked before each call, since an earlier receiver may have disabled or destroyed this
        // component or the other collider.
        if (!c || !c->IsActiveAndEnabled() || !otherRef) continue;
        switch (hook) {
            case Component::kTriggerEnter: Guarded(c, "OnTriggerEnter2D", [&] { c->OnTriggerEnter2D(other); }); break;
            case Component::kTriggerStay: Guarded(c, "OnTriggerStay2D", [&] { c->OnTriggerStay2D(other); }); break;
            case Component::kTriggerExit: Guarded(c, "OnTriggerExit2D", [&] { c->OnTriggerExit2D(other); }); break;
            case Component::kCollisionEnter:
                Guarded(c, "OnCollisionEnter2D", [&] { c->OnCollisionEnter2D(collision); });
                break;
            case Component::kCollisionStay:
                Guarded(c, "OnCollisionStay2D", [&] { c->OnCollisionStay2D(collision); });
                break;
            case Component::kCollisionExit:
                Guarded(c, "OnCollisionExit2D", [&] { c->OnCollisionExit2D(collision); });
                break;
        }
    }
}

}  // namespace engine
