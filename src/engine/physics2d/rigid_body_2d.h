#pragma once
// RigidBody2D: a simulated body. Its colliders are the Collider2D components on its object and
// on the children that have no body of their own. The physics step moves a dynamic body by
// gravity, forces and contacts and writes its pose into the transform; a pose given to the
// transform between steps (or to a kinematic body by script) is taken over at the next step.
//
// Drag works as the engine has always applied it: each fixed step the velocity is multiplied
// by 1 / (1 + dt * drag) after gravity and forces were added (angular drag likewise).
// Mass is the body's whole mass whatever its colliders' sizes.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"

class b2Body;

namespace engine {

class PhysicsWorld2D;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

class RigidBody2D : public Component {
public:
    // Settings (template fields); at run time change them through the setters below.
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;
    float gravityScale = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool freezeRotation = false;

    RigidbodyType2D BodyType() const { return bodyType; }
    void SetBodyType(RigidbodyType2D type);
    bool IsKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool kinematic) {
        SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
    }
    float Mass() const { return mass; }
    void SetMass(float m);
    float GravityScale() const { return gravityScale; }
    void SetGravityScale(float s);
    float Drag() const { return drag; }
    void SetDrag(float d);
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float d);
    bool FreezeRotation() const { return freezeRotation; }
    void SetFreezeRotation(bool freeze);

    Vector2 Velocity() const;
    void SetVelocity(Vector2 v);
    // Degrees per second.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // World pose of the body (as of the last step or the last move).
    Vector2 Position() const;
    float Rotation() const;  // degrees
    void SetPosition(Vector2 p);
    void SetRotation(float degrees);
    // Moves a kinematic body to `p` during the next step (it pushes what it meets).
    void MovePosition(Vector2 p);

    // Force: newtons, over the next step. Impulse: an instant change of momentum.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    bool IsSleeping() const;
    void WakeUp();

    b2Body* Body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld2D;
    friend class Collider2D;
    void ApplySettings();
    void ApplyMass();
    void RebuildColliders();

    b2Body* body_ = nullptr;
    std::weak_ptr<PhysicsWorld2D> world_;
    bool hasMove_ = false;
    Vector2 moveTarget_;
    Vector2 syncPos_;  // the transform's pose as the body last saw it
    float syncAngle_ = 0;
    // The local pose the world last wrote into a root object's transform: while the transform
    // still holds exactly that, nobody moved it and its pose need not be worked out again.
    bool wrote_ = false;
    Vector3 wrotePosition_;
    Quaternion wroteRotation_;
};

}  // namespace engine
