/*
 * Fixture setup builds one engine for each test, and teardown drops the engine and then resets the
 * physics world, so bodies from one test do not reach the next. Tests place boxes through the two
 * helpers, advance time through the engine, and read either query results or the shared trace.
 * Listener components append to that one vector as callbacks arrive, so the order of entries
 * across several listeners is the order in which they were called.
 */
#pragma once
// A headless engine whose every frame is one fixed step of 0.02 s, a fresh physics world and
// the built-in layers, and a component that writes the contact callbacks it hears.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/collision_2d.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/rigid_body_2d.h"
#include "support/engine_fixture.h"

namespace physicstest {

class ContactLog : public engine::Component {
public:
    // The trace is held as a raw pointer and not owned, so the vector must outlive the component.
    ContactLog(std::vector<std::string>* trace, std::string label) : trace_(trace), label_(std::move(label)) {}
    void OnTriggerEnter2D(engine::Collider2D* other) override { Note("TriggerEnter", other->Owner()->Name()); }
    void OnTriggerStay2D(engine::Collider2D* other) override { Note("TriggerStay", other->Owner()->Name()); }
    void OnTriggerExit2D(engine::Collider2D* other) override { Note("TriggerExit", other->Owner()->Name()); }
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        // This entry alone carries the tag and layer: label "a" with name "ground", tag "Ground"
        // and layer 8 gives "a CollisionEnter ground/Ground/8".
        Note("CollisionEnter", c.gameObject->Name() + "/" + c.Tag() + "/" + std::to_string(c.Layer()));
        // Overwritten on each enter, and zero when the collision brings no contact points.
        lastNormal = c.contacts.empty() ? engine::Vector2{} : c.contacts.front().normal;
    }
    void OnCollisionStay2D(const engine::Collision2D& c) override { Note("CollisionStay", c.gameObject->Name()); }
    void OnCollisionExit2D(const engine::Collision2D& c) override { Note("CollisionExit", c.gameObject->Name()); }
    engine::Vector2 lastNormal;

private:
    void Note(const char* what, const std::string& other) { trace_->push_back(label_ + " " + what + " " + other); }
    std::vector<std::string>* trace_;
    std::string label_;
};

// Fails on every callback: the others must still hear theirs.
class Throws : public engine::Component {
public:
    void OnTriggerEnter2D(engine::Collider2D*) override { throw std::runtime_error("broken listener"); }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        engine::EngineOptions o;
        o.simulatedStep = 0.02;
        engine_ = std::make_unique<engine::Engine>(o);
    }
    ~PhysicsTest() override {
        // Members are destroyed in reverse order, so trace_ would go before engine_. Resetting
        // here ends the engine while the vector that listeners point to still exists.
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
    }
    engine::Engine& Eng() { return *engine_; }
    // A dynamic body at `at` with a box collider of `size`.
    engine::RigidBody2D* DynamicBox(const std::string& name, engine::Vector2 at, engine::Vector2 size = {1, 1}) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->GetTransform()->SetPosition({at.x, at.y, 0});
        auto* box = o->AddComponent<engine::BoxCollider2D>();
        box->SetSize(size);
        return o->AddComponent<engine::RigidBody2D>();
    }
    // No rigid body is added, which is what leaves the box static. The collider is returned, and
    // its object is reached through Owner().
    engine::BoxCollider2D* StaticBox(const std::string& name, engine::Vector2 at, engine::Vector2 size = {1, 1},
                                     int layer = 0) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->SetLayer(layer);
        o->GetTransform()->SetPosition({at.x, at.y, 0});
        auto* box = o->AddComponent<engine::BoxCollider2D>();
        box->SetSize(size);
        return box;
    }

    // Declared first, so it exists before the engine is built and outlasts it.
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> trace_;
};

}  // namespace physicstest
