// Bodies: drag, forces, impulses, the kinematic switch, mass and the transform kept in step.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "physics_fixture.h"

namespace {

using engine::ForceMode2D;
using engine::RigidBody2D;
using engine::RigidbodyType2D;
using engine::SceneObject;
using engine::Vector2;
using physicstest::PhysicsTest;

using BodyTest = PhysicsTest;

TEST_F(BodyTest, DragScalesTheVelocityEachStepByOneOverOnePlusDtTimesDrag) {
    // Worked by hand: v(n+1) = (v(n) + g * gs * dt) / (1 + dt * drag), dt = 0.02.
    struct Case {
        float drag, gravityScale, v0;
        int steps;
        float expected;
    } cases[] = {
        {0, 0, 10, 10, 10.f},
        {5, 0, 10, 1, 10.f / 1.1f},                  // 9.0909
        {5, 0, 10, 3, 10.f / (1.1f * 1.1f * 1.1f)},  // 7.5131
        {50, 0, 10, 2, 10.f / 4.f},                  // (1 + 1)^2
        {1, 1, 0, 1, -9.81f * 0.02f / 1.02f},        // gravity first, then drag: -0.19235
        {1, 1, 0, 2, (-9.81f * 0.02f / 1.02f - 9.81f * 0.02f) / 1.02f},
    };
    for (const Case& c : cases) {
        engine::PhysicsWorld2D::Reset();
        RigidBody2D* body = DynamicBox("body", {0, 0});
        body->SetDrag(c.drag);
        body->SetGravityScale(c.gravityScale);
        body->SetVelocity({0, c.v0});
        Eng().RunFrames(c.steps);
        EXPECT_NEAR(body->Velocity().y, c.expected, 1e-4f) << "drag " << c.drag << " steps " << c.steps;
        engine::DestroyImmediate(body->Owner());
    }
}

TEST_F(BodyTest, ConstantForceReachesTheSpeedItsMassAndDragAllow) {
    RigidBody2D* free = DynamicBox("free", {0, 0});
    RigidBody2D* dragged = DynamicBox("dragged", {0, 10});
    for (RigidBody2D* b : {free, dragged}) {
        b->SetGravityScale(0);
        b->SetMass(2);
    }
    dragged->SetDrag(1);
    for (int i = 0; i < 50; ++i) {  // one second of 10 N on 2 kg
        free->AddForce({10, 0});
        dragged->AddForce({10, 0});
        Eng().Frame();
    }
    EXPECT_NEAR(free->Velocity().x, 5.f, 1e-3f);
    EXPECT_NEAR(free->Owner()->GetTransform()->Position().x, 0.5f * 5.f * 1.02f, 0.01f);  // semi-implicit Euler
    // With drag the speed tends to a / drag = 5 m/s.
    for (int i = 0; i < 1000; ++i) {
        dragged->AddForce({10, 0});
        Eng().Frame();
    }
    EXPECT_NEAR(dragged->Velocity().x, 5.f, 1e-3f);

    // An impulse is an instant change of momentum: 4 N s on 2 kg is 2 m/s.
    free->AddForce({0, 4}, ForceMode2D::Impulse);
    EXPECT_NEAR(free->Velocity().y, 2.f, 1e-5f);
    EXPECT_FLOAT_EQ(free->Mass(), 2.f);
}

TEST_F(BodyTest, KinematicSwitchMidFlightStopsGravityAndKeepsTheSpeed) {
    RigidBody2D* body = DynamicBox("body", {0, 100});
    Eng().RunFrames(25);
    const float v = body->Velocity().y;
    EXPECT_NEAR(v, -9.81f * 0.5f, 1e-3f);
    body->SetIsKinematic(true);
    EXPECT_EQ(body->BodyType(), RigidbodyType2D::Kinematic);
    const float y0 = body->Owner()->GetTransform()->Position().y;
    Eng().RunFrames(10);
    EXPECT_NEAR(body->Velocity().y, v, 1e-5f);
    EXPECT_NEAR(body->Owner()->GetTransform()->Position().y, y0 + v * 0.2f, 1e-3f);
    // Forces move no kinematic body.
    body->AddForce({1000, 0});
    Eng().Frame();
    EXPECT_NEAR(body->Velocity().x, 0.f, 1e-6f);
    // Back to dynamic: gravity acts again.
    body->SetIsKinematic(false);
    Eng().Frame();
    EXPECT_NEAR(body->Velocity().y, v - 9.81f * 0.02f, 1e-3f);
    // A static body stands still.
    body->SetBodyType(RigidbodyType2D::Static);
    const float y1 = body->Owner()->GetTransform()->Position().y;
    Eng().RunFrames(5);
    EXPECT_FLOAT_EQ(body->Owner()->GetTransform()->Position().y, y1);
}

TEST_F(BodyTest, TransformsAndBodiesFollowEachOther) {
    // A kinematic body is moved through its transform, a dynamic one by the physics.
    RigidBody2D* kin = DynamicBox("kin", {0, 0});
    kin->SetBodyType(RigidbodyType2D::Kinematic);
    RigidBody2D* dyn = DynamicBox("dyn", {10, 0});
    dyn->SetGravityScale(0);
    dyn->SetVelocity({1, 0});
    dyn->SetAngularVelocity(90);
    kin->Owner()->GetTransform()->SetPosition({3, 4, 7});
    Eng().Frame();
    EXPECT_NEAR(kin->Position().x, 3.f, 1e-5f);
    EXPECT_NEAR(kin->Position().y, 4.f, 1e-5f);
    EXPECT_FLOAT_EQ(kin->Owner()->GetTransform()->Position().z, 7.f);  // depth is left alone
    EXPECT_NEAR(dyn->Owner()->GetTransform()->Position().x, 10.02f, 1e-4f);
    // The default angular drag of 0.05 counts too.
    EXPECT_NEAR(dyn->Owner()->GetTransform()->EulerAngles().z, 1.8f / 1.001f, 1e-4f);

    // Re-parenting under a moved, turned parent keeps the world pose, so the body does not jump.
    SceneObject* parent = SceneObject::Create("parent");
    parent->GetTransform()->SetPosition({-5, 2, 0});
    parent->GetTransform()->SetEulerAngles({0, 0, 30});
    dyn->SetAngularVelocity(0);
    dyn->SetVelocity({0, 0});
    const Vector2 before = dyn->Position();
    dyn->Owner()->GetTransform()->SetParent(parent->GetTransform(), true);
    Eng().RunFrames(3);
    EXPECT_NEAR(dyn->Position().x, before.x, 1e-4f);
    EXPECT_NEAR(dyn->Position().y, before.y, 1e-4f);
    // Moving the parent carries the body with it.
    parent->GetTransform()->SetPosition({-4, 2, 0});
    Eng().Frame();
    EXPECT_NEAR(dyn->Position().x, before.x + 1, 1e-4f);
}

TEST_F(BodyTest, FreezeRotationKeepsTheBodyUpright) {
    RigidBody2D* spun = DynamicBox("spun", {0, 0});
    RigidBody2D* frozen = DynamicBox("frozen", {5, 0});
    frozen->SetFreezeRotation(true);
    for (RigidBody2D* b : {spun, frozen}) {
        b->SetGravityScale(0);
        b->AddTorque(5, ForceMode2D::Impulse);
    }
    Eng().RunFrames(10);
    EXPECT_GT(std::fabs(spun->AngularVelocity()), 1.f);
    EXPECT_FLOAT_EQ(frozen->AngularVelocity(), 0.f);
    EXPECT_NEAR(frozen->Rotation(), 0.f, 1e-6f);
}

TEST_F(BodyTest, BodyLandsOnTheGroundAndMassIsKeptWhateverTheShape) {
    StaticBox("ground", {0, -0.5f}, {20, 1});
    RigidBody2D* body = DynamicBox("crate", {0, 3}, {2, 2});
    body->SetMass(3);
    Eng().RunFrames(150);
    EXPECT_NEAR(body->Owner()->GetTransform()->Position().y, 1.f, 0.02f);
    EXPECT_NEAR(body->Body()->GetMass(), 3.f, 1e-5f);
    body->SetMass(-1);  // refused with a message; the mass stays
    EXPECT_NEAR(body->Body()->GetMass(), 3.f, 1e-5f);
    EXPECT_TRUE(log_.Contains("mass must be above 0"));
}

}  // namespace
