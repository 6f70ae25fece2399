// Contacts and triggers: begin / stay / end in order, to the components of both objects, with
// the other object's tag and layer; the layer collision matrix decides who meets.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/paths/builtin_resources.h"
#include "physics_fixture.h"

namespace {

using engine::RigidBody2D;
using engine::SceneObject;
using physicstest::ContactLog;
using physicstest::PhysicsTest;
using ::testing::ElementsAre;

using ContactTest = PhysicsTest;

TEST_F(ContactTest, TriggerBeginStayEndReachBothObjectsInOrder) {
    engine::BoxCollider2D* gate = StaticBox("gate", {0, 0}, {1, 1});
    // A trigger reports overlaps but gives no collision response; the final check on the rabbit's
    // speed relies on this.
    gate->SetIsTrigger(true);
    gate->Owner()->AddComponent<ContactLog>(&trace_, "gate");
    RigidBody2D* rabbit = DynamicBox("rabbit", {-2, 0}, {0.5f, 0.5f});
    rabbit->Owner()->AddComponent<ContactLog>(&trace_, "rabbit");
    rabbit->SetGravityScale(0);
    // The half widths add up to 0.5 + 0.25 = 0.75. From -2 the centre moves to -1.5, -1, -0.5, 0,
    // 0.5 and 1: the three positions within 0.75 of the gate give one Enter and two Stays, and 1
    // gives the Exit.
    rabbit->SetVelocity({25, 0});  // 0.5 per step: touching at x = -0.75 .. 0.75 (3 steps)

    Eng().RunFrames(10);
    EXPECT_THAT(trace_, ElementsAre("gate TriggerEnter rabbit", "rabbit TriggerEnter gate",  //
                                    "gate TriggerStay rabbit", "rabbit TriggerStay gate",    //
                                    "gate TriggerStay rabbit", "rabbit TriggerStay gate",    //
                                    "gate TriggerExit rabbit", "rabbit TriggerExit gate"));
    // A trigger pushes nothing.
    EXPECT_NEAR(rabbit->Velocity().x, 25.f, 1e-4f);
}

TEST_F(ContactTest, CollisionsTellTheOtherObjectItsTagAndLayer) {
    // The last argument is the layer, which comes back as the 8 at the end of the crate's Enter
    // line.
    engine::BoxCollider2D* ground = StaticBox("ground", {0, -0.5f}, {20, 1}, 8);
    ground->Owner()->SetTag("Ground");
    ground->Owner()->AddComponent<ContactLog>(&trace_, "ground");
    // Starts 0.1 above the ground, so there is a real landing; at 9.81 * 0.02 * 0.02 the fall
    // takes about seven steps, well inside the 20 run below.
    RigidBody2D* crate = DynamicBox("crate", {0, 0.6f});
    crate->Owner()->SetLayer(9);
    crate->Owner()->SetTag("Player");
    auto* log = crate->Owner()->AddComponent<ContactLog>(&trace_, "crate");
    Eng().RunFrames(20);
    // How many Stay lines follow depends on the step of the landing, so only a minimum is asked
    // for, and it must be asserted before the entries are indexed. Enter lines carry the tag and
    // layer, Stay lines just the name.
    ASSERT_GE(trace_.size(), 4u);
    EXPECT_EQ(trace_[0], "ground CollisionEnter crate/Player/9");
    EXPECT_EQ(trace_[1], "crate CollisionEnter ground/Ground/8");
    EXPECT_EQ(trace_[2], "ground CollisionStay crate");
    // The normal points from the own collider to the other: down for the crate on the ground.
    EXPECT_NEAR(log->lastNormal.y, -1.f, 1e-4f);
    // Lifting the crate away ends the contact.
    trace_.clear();
    // Moved far off in one go, so the next frame has nothing to report except the end of the
    // contact.
    crate->SetPosition({0, 10});
    Eng().Frame();
    EXPECT_THAT(trace_, ElementsAre("ground CollisionExit crate", "crate CollisionExit ground"));
}

// Hears only the end of a contact, and counts what else reaches it.
class ExitOnly : public engine::Component {
public:
    // Counted instead of traced, so this listener adds no lines to trace_.
    int exits = 0;
    void OnCollisionExit2D(const engine::Collision2D&) override { ++exits; }
};

// The contact is already running when the logging listener is added. It must get the Stay calls
// from then on, without an Enter made up for it, while ExitOnly hears just the end.
TEST_F(ContactTest, AListenerThatArrivesDuringAContactHearsItGoOnAndEachHearsOnlyItsHooks) {
    StaticBox("ground", {0, -0.5f}, {20, 1});
    RigidBody2D* crate = DynamicBox("crate", {0, 0.6f});
    auto* exitOnly = crate->Owner()->AddComponent<ExitOnly>();
    Eng().RunFrames(20);  // touching, and nobody wants to hear it go on
    EXPECT_TRUE(trace_.empty());
    crate->Owner()->AddComponent<ContactLog>(&trace_, "crate");
    // Two frames, two Stay lines, and no line from the ground, which has no listener.
    Eng().RunFrames(2);
    EXPECT_THAT(trace_, ElementsAre("crate CollisionStay ground", "crate CollisionStay ground"));
    trace_.clear();
    crate->SetPosition({0, 10});
    Eng().Frame();
    EXPECT_THAT(trace_, ElementsAre("crate CollisionExit ground"));
    // One exit in total: the frames spent in contact did not count as ends.
    EXPECT_EQ(exitOnly->exits, 1);
}

// The zone reaches from -2 to 2 on both axes, so both bodies begin inside it, with a gap between
// them that keeps them from touching. b has no listener, so its pair is told by the zone alone.
TEST_F(ContactTest, DisablingOrDestroyingAColliderEndsItsPairs) {
    engine::BoxCollider2D* zone = StaticBox("zone", {0, 0}, {4, 4});
    zone->SetIsTrigger(true);
    zone->Owner()->AddComponent<ContactLog>(&trace_, "zone");
    RigidBody2D* a = DynamicBox("a", {0, 0});
    a->SetGravityScale(0);
    a->Owner()->AddComponent<ContactLog>(&trace_, "a");
    RigidBody2D* b = DynamicBox("b", {1.5f, 0});
    b->SetGravityScale(0);
    // This frame starts both pairs; their Enter lines are not the subject here and are cleared.
    Eng().Frame();
    trace_.clear();
    // The Exit lines are expected with no frame in between, so disabling ends the pair inside the
    // call itself.
    a->Owner()->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);
    EXPECT_THAT(trace_, ElementsAre("zone TriggerExit a", "a TriggerExit zone"));
    trace_.clear();
    // Destroy takes effect later than the call: the body still gives one Stay before its Exit.
    // Three frames are run to show that nothing follows.
    engine::Destroy(b->Owner());
    Eng().RunFrames(3);
    EXPECT_THAT(trace_, ElementsAre("zone TriggerStay b", "zone TriggerExit b"));
    // Re-enabling starts a new pair.
    trace_.clear();
    // Unlike the end of a pair, its start needs a frame, because an overlap is found by the
    // physics step.
    a->Owner()->GetComponent<engine::BoxCollider2D>()->SetEnabled(true);
    Eng().Frame();
    EXPECT_THAT(trace_, ElementsAre("zone TriggerEnter a", "a TriggerEnter zone"));
}

TEST_F(ContactTest, AFailingListenerDoesNotStopTheOthers) {
    engine::BoxCollider2D* zone = StaticBox("zone", {0, 0}, {4, 4});
    zone->SetIsTrigger(true);
    // Added before the zone's logging listener and on the same object, so an exception that got
    // through would cost the trace lines expected below.
    zone->Owner()->AddComponent<physicstest::Throws>();
    zone->Owner()->AddComponent<ContactLog>(&trace_, "zone");
    RigidBody2D* a = DynamicBox("a", {0, 0});
    a->SetGravityScale(0);
    a->Owner()->AddComponent<ContactLog>(&trace_, "a");
    Eng().Frame();
    EXPECT_THAT(trace_, ElementsAre("zone TriggerEnter a", "a TriggerEnter zone"));
    // The exception is not swallowed silently: its text reaches the log.
    EXPECT_TRUE(log_.Contains("broken listener"));
}

// Two equal boxes fall from the same height onto one ground, and only the layer differs, so the
// matrix alone explains why one lands and the other does not.
TEST_F(ContactTest, TheLayerMatrixLetsIgnoredLayersPassThrough) {
    std::vector<engine::ContentIssue> issues;
    ASSERT_TRUE(engine::Layers::Load(R"({"tags": ["Radish"], "layers": {"8": "Ground", "9": "Ghost"},
                                          "ignoreCollisions": [["Ground", "Ghost"]]})",
                                     issues));
    StaticBox("ground", {0, -0.5f}, {20, 1}, engine::Layers::NameToLayer("Ground"));
    RigidBody2D* solid = DynamicBox("solid", {-3, 1});
    RigidBody2D* ghost = DynamicBox("ghost", {3, 1});
    ghost->Owner()->SetLayer(engine::Layers::NameToLayer("Ghost"));
    ghost->Owner()->GetComponent<engine::BoxCollider2D>()->Rebuild();
    // 60 steps are 1.2 seconds, in which a free fall covers about 7.2 units: the ghost ends near
    // -6.2, while the solid box rests at half its height, 0.5.
    Eng().RunFrames(60);
    EXPECT_NEAR(solid->Position().y, 0.5f, 0.02f);
    EXPECT_LT(ghost->Position().y, -3.f);
    // Turned off at run time, the pair meets again.
    engine::Physics2D::IgnoreLayerCollision(8, 9, false);
    // Set as (8, 9) and asked as (9, 8): the order of the two layers does not matter.
    EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(9, 8));
}

TEST_F(ContactTest, ProjectSettingsNameLayersAndTagsAndRefuseBrokenFiles) {
    std::vector<engine::ContentIssue> issues;
    ASSERT_TRUE(
        engine::Layers::Load(R"({"tags": ["Radish", "Player"], "layers": {"8": "Ground", "9": "Rabbit"}})", issues));
    EXPECT_EQ(engine::Layers::NameToLayer("Rabbit"), 9);
    EXPECT_EQ(engine::Layers::LayerToName(8), "Ground");
    // Layer 0 is not in the loaded text; its name is built in and survives a load.
    EXPECT_EQ(engine::Layers::LayerToName(0), "Default");
    EXPECT_EQ(engine::Layers::NameToLayer("Nope"), -1);
    // An unknown name adds no bit and causes no failure: 256 + 512 = 768.
    EXPECT_EQ(engine::Layers::GetMask({"Ground", "Rabbit", "Nope"}), (1 << 8) | (1 << 9));
    EXPECT_TRUE(engine::Layers::IsTag("Radish"));
    EXPECT_TRUE(engine::Layers::IsTag("Untagged"));
    // Tags the file repeats from those already known must not be listed twice.
    EXPECT_EQ(std::count(engine::Layers::Tags().begin(), engine::Layers::Tags().end(), "Player"), 1);

    // A text that must be refused, with a piece of the message expected in its first issue.
    struct Broken {
        const char* text;
        const char* problem;
    } broken[] = {
        {R"({"layers": {"40": "Far"}})", "a layer number is 0 to 31"},
        {R"({"layers": {"8": "Ground", "9": "Ground"}})", "already layer 8"},
        {R"({"ignoreCollisions": [["Default", "Nowhere"]]})", "no layer is named \"Nowhere\""},
        {R"({"tags": [3]})", "a tag is a non-empty text"},
        {R"({"colours": []})", "unknown key"},
        {R"({"tags": [)", ""},
    };
    for (const Broken& b : broken) {
        issues.clear();
        // A failed load must change nothing, not even in part. The text that names layers 8 and 9
        // both "Ground" would lose "Rabbit" if its entries were applied as they were read.
        EXPECT_FALSE(engine::Layers::Load(b.text, issues)) << b.text;
        // front() on an empty vector is undefined, so the test has to stop here if no issue was
        // given.
        ASSERT_FALSE(issues.empty()) << b.text;
        EXPECT_NE(issues.front().message.find(b.problem), std::string::npos) << issues.front().message;
        // What was loaded before stays.
        EXPECT_EQ(engine::Layers::NameToLayer("Rabbit"), 9);
    }
}

TEST_F(ContactTest, TheContentsSettingsFileIsReadOnFirstUseAndABrokenOneLeavesTheBuiltInLayers) {
    std::vector<std::string> errors;
    engine::Log::AddListener([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Error) errors.push_back(text);
    });
    // Registered content answers before any file on disk, so the settings can be supplied without
    // writing one.
    engine::BuiltinResources::Register("Config/ProjectSettings",
                                       R"({"tags": ["Radish"], "layers": {"8": "Ground", "9": "Rabbit"},
                                           "ignoreCollisions": [["Rabbit", "Ground"]]})");
    // Drops the layers in use, so the next lookup reads the settings again; no explicit Load
    // follows.
    engine::Layers::Reset();
    EXPECT_EQ(engine::Layers::NameToLayer("Rabbit"), 9);
    EXPECT_TRUE(engine::Layers::IsTag("Radish"));
    // The text lists the pair as Rabbit, Ground, that is 9 and 8, and the lookup asks the other
    // way round.
    EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(8, 9));
    EXPECT_TRUE(errors.empty());

    // The matrix from the file decides who meets: the rabbit falls through the ground.
    engine::BoxCollider2D* ground = StaticBox("Ground", {0, 0}, {10, 1}, 8);
    RigidBody2D* rabbit = DynamicBox("Rabbit", {0, 2});
    rabbit->Owner()->SetLayer(9);
    // Two seconds of free fall cover almost 20 units, so a rabbit that passes through is far below
    // the limit, while one that landed would rest above the ground.
    Eng().RunFrames(100);
    EXPECT_LT(rabbit->Position().y, ground->Owner()->GetTransform()->Position().y - 1);

    // A broken file is logged with its line, and the built-in layers are used.
    engine::BuiltinResources::Register("Config/ProjectSettings", "{\n  \"layers\": {\"99\": \"Far\"}\n}");
    // Registering alone would not be enough: layers already loaded stay in use until this call.
    engine::Layers::Reset();
    EXPECT_EQ(engine::Layers::NameToLayer("Rabbit"), -1);
    EXPECT_EQ(engine::Layers::LayerToName(0), "Default");
    EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(8, 9));
    // Three lookups came after the Reset but only one error, so a broken text is tried once and
    // not again at each lookup. The 2 in the message is the line of the "layers" entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("Config/ProjectSettings:2: a layer number is 0 to 31"));
}

}  // namespace

namespace {

// A sleeping body is skipped by the physics step until something wakes it, and two colliders that
// do not move on their own would never be compared. Moving the static one through its transform
// must still bring the contact about.
TEST_F(ContactTest, AStaticColliderMovedOntoASleepingBodyStillMeetsIt) {
    StaticBox("ground", {0, -0.5f}, {20, 1});
    RigidBody2D* rabbit = DynamicBox("rabbit", {0, 0.5f});
    rabbit->Owner()->AddComponent<ContactLog>(&trace_, "rabbit");
    // Asserted because the rest proves nothing with a body that is awake; 600 is the limit of
    // frames to wait.
    ASSERT_TRUE(Eng().RunUntil([&] { return rabbit->IsSleeping(); }, 600)) << "a resting body falls asleep";
    trace_.clear();
    // A solid door first, then a trigger, as both kinds of pair must be found.
    for (bool trigger : {false, true}) {
        engine::BoxCollider2D* door = StaticBox(trigger ? "gate" : "door", {3, 0.5f}, {0.4f, 2});
        door->SetIsTrigger(trigger);
        // The world scrolls the door past the resting rabbit.
        for (int i = 0; i < 12; ++i) {
            // Steps of 0.3 from 3 down to -0.3. The half widths add up to 0.5 + 0.2 = 0.7, so the
            // first overlap comes at i = 8, where x is 0.6.
            door->GetTransform()->SetPosition({3.f - 0.3f * static_cast<float>(i), 0.5f, 0});
            Eng().Frame();
        }
        const std::string expected = trigger ? "rabbit TriggerEnter gate" : "rabbit CollisionEnter door/Untagged/0";
        // Contains is used because other lines, such as the Stays that follow, may stand around
        // the expected one.
        EXPECT_THAT(trace_, ::testing::Contains(expected));
        // Takes this collider away before the next round, and the clear after it removes the Exit
        // lines that this can cause.
        door->Owner()->SetActive(false);
        trace_.clear();
    }
}

}  // namespace
