/*
 * Keeps a Box2D body in line with a component's settings. OnEnable creates the body at the
 * transform's world pose, adds it to the shared world, applies the settings and has the colliders
 * build; disabling only switches the body off, and OnDestroy removes it. Until the body exists the
 * settings are stored for OnEnable to apply, while velocities, poses and forces given to it are
 * dropped. Angles are degrees for callers and radians in Box2D.
 */
#include "engine/physics2d/rigid_body_2d.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/pose_2d.h"

namespace engine {

using physics2d::FromB2;
using physics2d::ToB2;

namespace {

// Dynamic has no case of its own: it and any value outside the enum end in the default.
b2BodyType ToB2Type(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

}  // namespace

void RigidBody2D::Awake() {}

void RigidBody2D::OnEnable() {
    // A later enable finds the body of the first one and switches it back on, so nothing is
    // created or registered twice.
    if (body_) {
        body_->SetEnabled(true);
        return;
    }
    auto world = PhysicsWorld2D::Shared();
    // Held weakly, so a body does not keep the world alive; OnDestroy has to lock it first.
    world_ = world;
    b2BodyDef def;
    def.type = ToB2Type(bodyType);
    syncPos_ = physics2d::WorldPosition(*GetTransform());
    syncAngle_ = physics2d::WorldAngle(*GetTransform());
    def.position = ToB2(syncPos_);
    def.angle = syncAngle_;
    body_ = world->World().CreateBody(&def);
    world->AddBody(this);
    // Needs body_ to be set already, as it returns at once without one.
    ApplySettings();
    RebuildColliders();
}

void RigidBody2D::OnDisable() {
    if (body_) body_->SetEnabled(false);
}

void RigidBody2D::OnDestroy() {
    auto world = world_.lock();
    if (!world || !body_) return;
    // The colliders on it end their contacts and, when they stay, become static ones.
    std::vector<Collider2D*> attached;
    // Gathered before any Teardown call, so the walk does not depend on the fixture list staying
    // as it is. A collider with several fixtures is listed once.
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
        auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
        if (c && std::find(attached.begin(), attached.end(), c) == attached.end()) attached.push_back(c);
    }
    for (Collider2D* c : attached) c->Teardown();
    world->RemoveBody(this);
    // Box2D frees the fixtures still on a body along with it, hence the teardown before this.
    world->World().DestroyBody(body_);
    body_ = nullptr;
    Engine* e = Engine::Current();
    if (e && e->ShuttingDown()) return;
    for (Collider2D* c : attached)
        if (c->Alive() && !c->Owner()->DestroyPending() && c->IsActiveAndEnabled()) c->Build();
}

void RigidBody2D::RebuildColliders() {
    for (Collider2D* c : Owner()->GetComponentsInChildren<Collider2D>()) {
        if (!c->IsActiveAndEnabled()) continue;
        // Colliders below a child with its own body are found too, but belong to that child: a
        // wheel with a body keeps its collider when the car's body rebuilds.
        if (c->Owner()->GetComponentInParent<RigidBody2D>() == this) c->Build();
    }
}

void RigidBody2D::ApplySettings() {
    if (!body_) return;
    body_->SetType(ToB2Type(bodyType));
    body_->SetGravityScale(gravityScale);
    // The fields are public and can be set without the setters, so they are limited here too; a
    // negative damping would speed the body up.
    body_->SetLinearDamping(std::max(0.f, drag));
    body_->SetAngularDamping(std::max(0.f, angularDrag));
    body_->SetFixedRotation(freezeRotation);
    // Last, because changing the type or the rotation lock makes Box2D work out the mass from the
    // shapes again.
    ApplyMass();
}

// Replaces the mass Box2D derives from the shapes by the set one and scales the inertia by the
// same ratio. Shapes giving mass 4 and inertia 2, with mass set to 1, end with inertia 0.5. Box2D
// takes mass data for dynamic bodies only.
void RigidBody2D::ApplyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    body_->ResetMassData();
    b2MassData md;
    body_->GetMassData(&md);
    const float m = mass > 0 ? mass : 1e-4f;
    if (md.mass > 0) {
        md.I *= m / md.mass;
    } else {
        md.center = b2Vec2_zero;
        md.I = m * 0.1f;  // no shape: a small disc, so torque still turns it
    }
    md.mass = m;
    body_->SetMassData(&md);
}

void RigidBody2D::SetBodyType(RigidbodyType2D type) {
    bodyType = type;
    if (!body_) return;
    // Switching keeps the velocity (a kinematic body carries on at the speed it had).
    const b2Vec2 v = body_->GetLinearVelocity();
    const float w = body_->GetAngularVelocity();
    ApplySettings();
    // Resetting the mass can shift a spinning body's linear velocity, so both saved values are put
    // back. A static body has none.
    if (type != RigidbodyType2D::Static) {
        body_->SetLinearVelocity(v);
        body_->SetAngularVelocity(w);
    }
    body_->SetAwake(true);
}

void RigidBody2D::SetMass(float m) {
    // Written this way round so that NaN is refused as well; the old mass stays.
    if (!(m > 0)) {
        Log::Error("RigidBody2D on '" + Owner()->Name() + "': mass must be above 0, not " + std::to_string(m));
        return;
    }
    mass = m;
    ApplyMass();
}

void RigidBody2D::SetGravityScale(float s) {
    gravityScale = s;
    // Gravity does not act on a sleeping body, so it is woken to feel the new scale.
    if (body_) body_->SetGravityScale(s), body_->SetAwake(true);
}

void RigidBody2D::SetDrag(float d) {
    drag = std::max(0.f, d);
    if (body_) body_->SetLinearDamping(drag);
}

void RigidBody2D::SetAngularDrag(float d) {
    angularDrag = std::max(0.f, d);
    if (body_) body_->SetAngularDamping(angularDrag);
}

void RigidBody2D::SetFreezeRotation(bool freeze) {
    freezeRotation = freeze;
    if (!body_) return;
    body_->SetFixedRotation(freeze);
    ApplyMass();
}

Vector2 RigidBody2D::Velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vector2{}; }

void RigidBody2D::SetVelocity(Vector2 v) {
    if (body_) body_->SetLinearVelocity(ToB2(v));
}

float RigidBody2D::AngularVelocity() const { return body_ ? body_->GetAngularVelocity() * physics2d::kRadToDeg : 0; }

void RigidBody2D::SetAngularVelocity(float dps) {
    if (body_) body_->SetAngularVelocity(dps * physics2d::kDegToRad);
}

Vector2 RigidBody2D::Position() const {
    return body_ ? FromB2(body_->GetPosition()) : physics2d::WorldPosition(*GetTransform());
}

float RigidBody2D::Rotation() const {
    return (body_ ? body_->GetAngle() : physics2d::WorldAngle(*GetTransform())) * physics2d::kRadToDeg;
}

void RigidBody2D::SetPosition(Vector2 p) {
    if (!body_) return;
    // A jump, not a movement: nothing on the way is met and the velocity stays. Box2D does not
    // wake the body for it.
    body_->SetTransform(ToB2(p), body_->GetAngle());
    body_->SetAwake(true);
}

void RigidBody2D::SetRotation(float degrees) {
    if (!body_) return;
    body_->SetTransform(body_->GetPosition(), degrees * physics2d::kDegToRad);
    body_->SetAwake(true);
}

void RigidBody2D::MovePosition(Vector2 p) {
    // Only notes the target; another call before it is used replaces it.
    hasMove_ = true;
    moveTarget_ = p;
}

void RigidBody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!body_) return;
    // On a 2 kg body, a force of 10 over a 0.02 s step changes the speed by 0.1, an impulse of 10
    // by 5. The true wakes the body.
    if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(ToB2(force), true);
    else body_->ApplyForceToCenter(ToB2(force), true);
}

void RigidBody2D::AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode) {
    if (!body_) return;
    // The position is a world point; away from the centre of mass the push also turns the body.
    if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulse(ToB2(force), ToB2(position), true);
    else body_->ApplyForce(ToB2(force), ToB2(position), true);
}

void RigidBody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!body_) return;
    if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(torque, true);
    else body_->ApplyTorque(torque, true);
}

bool RigidBody2D::IsSleeping() const { return body_ && !body_->IsAwake(); }

void RigidBody2D::WakeUp() {
    if (body_) body_->SetAwake(true);
}

}  // namespace engine
