// Life tokens: made only when asked for, and telling the truth whenever they are asked.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "support/engine_fixture.h"

#include <functional>
#include <memory>

namespace {

// Can be marked dead while its memory is still there, which lets the test look at the time between
// death and deletion.
class Mortal : public engine::Object {
public:
    void Die() { MarkDead(); }
};

// The four cases are every combination of asking before and after death, so a token is made early,
// late, both or not at all.
TEST(LifeToken, SaysAliveOrDeadWhetherAskedBeforeOrAfterDeathAndOutlivesTheObject) {
    const struct {
        const char* when;
        bool askBefore;
        bool askAfter;
    } cases[] = {{"never asked", false, false},
                 {"asked before death", true, false},
                 {"asked after death", false, true},
                 {"asked before and after", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto object = std::make_unique<Mortal>();
        EXPECT_TRUE(object->Alive());
        std::shared_ptr<engine::detail::Life> before;
        if (c.askBefore) {
            before = object->LifeToken();
            ASSERT_TRUE(before);
            EXPECT_TRUE(before->alive);
            EXPECT_EQ(object->LifeToken(), before) << "one token per object";
        }
        // Compared only for a change, not for a step of one, so the test does not depend on how
        // far a death moves the counter.
        const auto deaths = engine::Object::DeathCount();
        object->Die();
        EXPECT_FALSE(object->Alive());
        EXPECT_NE(engine::Object::DeathCount(), deaths);
        if (before) {
            EXPECT_FALSE(before->alive);
        }
        std::shared_ptr<engine::detail::Life> after;
        if (c.askAfter) {
            after = object->LifeToken();
            ASSERT_TRUE(after);
            EXPECT_FALSE(after->alive) << "a token made for a dead object says dead";
            if (before) {
                EXPECT_EQ(after, before);
            }
        }
        // Frees the object while the tokens are still held. They are shared, so reading them
        // afterwards is valid, and they must go on saying dead.
        object.reset();
        if (before) {
            EXPECT_FALSE(before->alive);
        }
        if (after) {
            EXPECT_FALSE(after->alive);
        }
    }
}

// Calls a function from its destructor, which runs after its owner was marked dead.
class LastWords : public engine::Component {
public:
    // Empty by default, in which case the destructor does nothing more. It is called with a
    // component that is being destroyed, so it must not keep the reference.
    std::function<void(LastWords&)> onGone;
    ~LastWords() override {
        if (onGone) onGone(*this);
    }
};

class LifeTokenInScene : public testsupport::EngineTest {};

TEST_F(LifeTokenInScene, RefsMadeBeforeOrDuringTheTeardownReadAsEmpty) {
    engine::SceneObject* o = engine::SceneObject::Create("o");
    engine::Ref<engine::SceneObject> early(o);
    auto* words = o->AddComponent<LastWords>();
    engine::Ref<LastWords> component(words);
    // Both flags start at the opposite of what is expected, so the test also fails if the
    // destructor never calls the function.
    bool ownerSeenAlive = true;
    bool refMadeEmpty = false;
    // Captures the test's locals by reference. That holds because DestroyImmediate below runs the
    // destructor before this function returns.
    words->onGone = [&](LastWords& self) {
        ownerSeenAlive = self.Owner()->Alive();
        // A reference made this late, to an owner already marked dead, must be empty from the
        // start and not only after the owner's memory is gone.
        refMadeEmpty = !engine::Ref<engine::SceneObject>(self.Owner());
    };
    ASSERT_TRUE(early);
    ASSERT_TRUE(component);
    engine::DestroyImmediate(o);
    EXPECT_FALSE(early);
    EXPECT_FALSE(component);
    EXPECT_FALSE(ownerSeenAlive);
    EXPECT_TRUE(refMadeEmpty);
}

}  // namespace
