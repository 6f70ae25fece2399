/*
 * Checks what Instance() of the Singleton base gives in three situations: nothing exists yet, two
 * instances were placed, and a placed one went away with its scene. Lifetime is what separates the
 * first case from the last, since the created object outlives a scene change and the placed one
 * does not. Scene changes are requested with LoadSceneAsync and followed by one Frame before the
 * result is checked.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "support/engine_fixture.h"
#include "util/singleton.h"

using engine::LogType;
using engine::SceneObject;

// Test types named like the managers that use the base.
class LuaMgr : public Singleton<LuaMgr> {};
class AudioMgr : public Singleton<AudioMgr> {};

namespace {

using SingletonTest = testsupport::EngineTest;

TEST_F(SingletonTest, FirstAccessCreatesANamedKeptObjectThatSurvivesSceneChanges) {
    Eng().RegisterScene("A", [](engine::Scene&) {});
    Eng().RegisterScene("B", [](engine::Scene&) {});
    Eng().LoadSceneNow("A");
    LuaMgr* first = LuaMgr::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner()->Name(), "(singleton) LuaMgr");
    EXPECT_EQ(LuaMgr::Instance(), first);

    Eng().LoadSceneAsync("B");
    Eng().Frame();
    EXPECT_EQ(LuaMgr::Instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<LuaMgr>().size(), 1u);
    EXPECT_EQ(log_.Count(LogType::Warning) + log_.Count(LogType::Error), 0);
}

TEST_F(SingletonTest, TwoPlacedInstancesLogTheErrorAndCreateNoThird) {
    auto* a = SceneObject::Create("one")->AddComponent<AudioMgr>();
    auto* b = SceneObject::Create("two")->AddComponent<AudioMgr>();
    AudioMgr* got = AudioMgr::Instance();
    // Either one is accepted, so the test does not depend on the order in which a search meets
    // them.
    EXPECT_TRUE(got == a || got == b);
    EXPECT_EQ(log_.Count(LogType::Error, "there should never be more than 1 singleton"), 1);
    EXPECT_EQ(engine::FindObjectsOfType<AudioMgr>().size(), 2u);
}

TEST_F(SingletonTest, AFoundInstanceGoneWithItsSceneMeansNullForeverAfter) {
    // The object is made in scene A's own setup, so it goes when B replaces that scene.
    Eng().RegisterScene("A", [](engine::Scene&) { SceneObject::Create("placed")->AddComponent<LuaMgr>(); });
    Eng().RegisterScene("B", [](engine::Scene&) {});
    Eng().LoadSceneNow("A");
    LuaMgr* placed = LuaMgr::Instance();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Owner()->Name(), "placed") << "a found instance is used, not a new one";

    Eng().LoadSceneAsync("B");
    Eng().Frame();
    EXPECT_EQ(LuaMgr::Instance(), nullptr);
    // Asking again shows that null is not followed by a fresh instance, and brings the warnings
    // counted below to two, one per call.
    EXPECT_EQ(LuaMgr::Instance(), nullptr);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "[Singleton] Instance 'LuaMgr' already destroyed on application quit. Won't create again - "
                         "returning null."),
              2);
    EXPECT_TRUE(engine::FindObjectsOfType<LuaMgr>().empty());
}

}  // namespace
