// Casts and point tests against layer masks; bad shapes are refused with a message.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "physics_fixture.h"

namespace {

using engine::Physics2D;
using engine::Vector2;
using physicstest::PhysicsTest;

using QueryTest = PhysicsTest;

TEST_F(QueryTest, LinecastsFindTheFirstColliderOnTheMaskedLayers) {
    // All four boxes are centred on y = 0, so a line along the x axis enters them at 0.75
    // (hidden), 1.5 (near), 3.25 (trigger) and 4.5 (far).
    StaticBox("near", {2, 0}, {1, 1}, 8);
    StaticBox("far", {5, 0}, {1, 1}, 9);
    StaticBox("hidden", {1, 0}, {0.5f, 0.5f}, engine::Layers::kIgnoreRaycast);
    auto* trigger = StaticBox("trigger", {3.5f, 0}, {0.5f, 0.5f}, 10);
    trigger->SetIsTrigger(true);

    // Distances run from the start of the line to the face it enters. The first row passes over
    // "hidden", though it is closer, because the default mask leaves its layer out. From x = 10
    // the line meets the far box's right face at 5.5, again after 4.5.
    struct Case {
        Vector2 from, to;
        std::int32_t mask;
        const char* hit;  // nullptr: none
        float distance;
    } cases[] = {
        {{0, 0}, {10, 0}, engine::Layers::kDefaultRaycastLayers, "near", 1.5f},
        {{0, 0}, {10, 0}, 1 << 9, "far", 4.5f},
        {{0, 0}, {10, 0}, 1 << 2, "hidden", 0.75f},
        {{0, 0}, {10, 0}, 1 << 10, "trigger", 3.25f},
        {{0, 0}, {10, 0}, 1 << 12, nullptr, 0},
        {{0, 0}, {1, 0}, 1 << 8, nullptr, 0},         // stops short
        {{10, 0}, {0, 0}, ~0, "far", 4.5f},           // from the other side
        {{2, 0}, {10, 0}, 1 << 8, "near", 0},         // starts inside
        {{2.2f, 0.1f}, {2.2f, 0.1f}, ~0, "near", 0},  // no length: a point test
        {{7, 7}, {7, 7}, ~0, nullptr, 0},
    };
    for (const Case& c : cases) {
        engine::RaycastHit2D hit = Physics2D::Linecast(c.from, c.to, c.mask);
        if (!c.hit) {
            EXPECT_FALSE(hit) << "from " << c.from.x << " mask " << c.mask;
            continue;
        }
        // Must be an ASSERT: the lines below use the hit's object, which a miss does not have.
        ASSERT_TRUE(hit) << "from " << c.from.x << " mask " << c.mask;
        EXPECT_EQ(hit.GameObject()->Name(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.hit;
    }
    // Triggers can be left out of queries.
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 10));
    // The setting is static, not tied to one query, so it is put back before LinecastAll, which
    // counts the trigger among its four hits.
    Physics2D::SetQueriesHitTriggers(true);

    // Results come nearest first: hidden, near, trigger, far.
    auto all = Physics2D::LinecastAll({0, 0}, {10, 0}, ~0);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].GameObject()->Name(), "hidden");
    EXPECT_EQ(all[3].GameObject()->Name(), "far");
    // The second hit is "near", entered through its left face, so the normal points back towards
    // the start.
    EXPECT_NEAR(all[1].normal.x, -1.f, 1e-5f);

    // The box's top is at y = 0.5, 4.5 below the start: a length of 10 reaches it, while the
    // length of 2 used below ends at y = 3.
    engine::RaycastHit2D ray = Physics2D::Raycast({2, 5}, {0, -1}, 10, 1 << 8);
    ASSERT_TRUE(ray);
    EXPECT_NEAR(ray.point.y, 0.5f, 1e-4f);
    EXPECT_FALSE(Physics2D::Raycast({2, 5}, {0, -1}, 2, 1 << 8));
}

TEST_F(QueryTest, PointTestsSeeMovedAndDisabledColliders) {
    engine::BoxCollider2D* box = StaticBox("box", {0, 0});
    auto* circle = engine::SceneObject::Create("circle")->AddComponent<engine::CircleCollider2D>();
    // The object stays at the origin and the offset alone moves the circle's centre to (5, 0).
    circle->offset = {5, 0};
    circle->SetRadius(1);
    EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0.4f}), box);
    EXPECT_EQ(Physics2D::OverlapPoint({5.9f, 0}), circle);
    // Inside the circle's bounding square but about 1.27 from its centre, so this fails if only
    // bounds are tested.
    EXPECT_EQ(Physics2D::OverlapPoint({5.9f, 0.9f}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0.4f}, 1 << 3), nullptr);
    // A static collider moved by its transform is found at its new place after a step.
    box->Owner()->GetTransform()->SetPosition({-10, 0, 0});
    Eng().Frame();
    EXPECT_EQ(Physics2D::OverlapPoint({-10, 0}), box);
    // Disabling takes effect on the next query, with no frame in between.
    box->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint({-10, 0}), nullptr);
    // Scale counts: a circle of radius 1 on a twice-scaled object reaches 2.
    circle->Owner()->GetTransform()->SetLocalScale({2, 2, 1});
    // Called after the scale change so that the shape takes it up. The offset is scaled as well:
    // the centre moves to (10, 0) and the edge to x = 12, which puts 11.9 just inside.
    circle->Rebuild();
    EXPECT_EQ(Physics2D::OverlapPoint({11.9f, 0}), circle);
}

TEST_F(QueryTest, PolygonsAndEdgesAndTheShapesBox2DCannotTake) {
    auto* tri = engine::SceneObject::Create("tri")->AddComponent<engine::PolygonCollider2D>();
    // The slanted side is x + y = 2, so (0.5, 0.5) lies inside and (1.5, 1.5) outside, though both
    // are within the bounding square.
    tri->SetPoints({{0, 0}, {2, 0}, {0, 2}});
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), tri);
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 1.5f}), nullptr);
    auto* floor = engine::SceneObject::Create("floor")->AddComponent<engine::EdgeCollider2D>();
    // The second segment rises from y = -5 to -4, so the vertical line at x = 5 crosses it at y =
    // -4.5.
    floor->SetPoints({{-10, -5}, {0, -5}, {10, -4}});
    EXPECT_EQ(Physics2D::Linecast({5, 0}, {5, -10}).GameObject(), floor->Owner());

    // Refused with a message instead of Box2D's assertion.
    auto* flat = engine::SceneObject::Create("flat")->AddComponent<engine::PolygonCollider2D>();
    // Three corners are given, but they lie on one line and enclose no area, which is reported
    // with the same message as a wrong count.
    flat->SetPoints({{0, 0}, {1, 0}, {2, 0}});
    auto* many = engine::SceneObject::Create("many")->AddComponent<engine::PolygonCollider2D>();
    many->SetPoints(std::vector<Vector2>(9, Vector2{1, 1}));
    auto* none = engine::SceneObject::Create("none")->AddComponent<engine::CircleCollider2D>();
    none->SetRadius(0);
    auto* dot = engine::SceneObject::Create("dot")->AddComponent<engine::EdgeCollider2D>();
    dot->SetPoints({{1, 1}, {1, 1}});
    auto* empty = engine::SceneObject::Create("empty")->AddComponent<engine::BoxCollider2D>();
    // One side of 0 is enough for the box to be refused.
    empty->SetSize({0, 1});
    // Each count is exactly 1: a refused shape is reported once, under its object's name.
    EXPECT_EQ(log_.Count(engine::LogType::Error, "'flat': a polygon needs 3 to 8 corners"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "'many': a polygon needs 3 to 8 corners"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "'none': a circle needs a radius above 0"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "'dot': an edge segment is too short"), 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "'empty': the size must be above 0"), 1);
    // The refused colliders are still attached to their objects, and stepping the world with them
    // there must not fail.
    Eng().RunFrames(2);
}

}  // namespace
