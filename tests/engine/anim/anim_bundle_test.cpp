// Controllers and override sets load from bundles with their clips, and templates give them
// to state machines.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "engine/asset/asset_bundle.h"
#include "engine/asset/prefab.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

namespace {

using animtest::AnimTest;
using ::testing::ElementsAre;

// Packs a controller, two clips, an override set and a prefab into a zip file in a temporary
// folder and loads them through an AssetBundle. It first checks the assets one by one, including a
// controller that must fail to load, and then instantiates the prefab. Advancing the resulting
// state machine shows by its event trace that the override set named in the prefab is in force.
TEST_F(AnimTest, ControllersAndOverrideSetsComeFromBundlesIntoTemplates) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "ab" / "anim/rabbit.ab";
    // The clips run and gold differ only in the argument of their Step event, so the traced text
    // tells which of them was played.
    testsupport::WriteZip(
        file,
        {
            {"rabbit.controller", R"({"layers": [{"states": [{"name": "Run", "clip": {"asset": "run.anim"}}]}]})"},
            {"run.anim",
             R"({"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Step", "argument": "plain"}]})"},
            {"gold.anim",
             R"({"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Step", "argument": "gold"}]})"},
            {"rabbit_gold.overrideController", R"({"controller": {"asset": "rabbit.controller"},
                                               "overrides": [{"original": "run", "clip": {"asset": "gold.anim"}}]})"},
            {"broken.controller",
             R"({"layers": [{"states": [{"name": "A", "clip": {"asset": "missing.anim"}}]}], "x": 1})"},
            {"rabbit.prefab", R"({"name": "Rabbit", "components": [
            {"type": "AnimStateMachine", "fields": {"overrideController": {"asset": "rabbit_gold.overrideController"}, "speed": 0.5}}]})"},
        });
    auto bundle = engine::AssetBundle::LoadFromFile(file.string(), "anim/rabbit.ab");
    ASSERT_TRUE(bundle);
    bundle->SetFolder("Anim/Rabbit");
    auto controller = bundle->LoadAsset<engine::AnimatorController>("rabbit");
    ASSERT_TRUE(controller);
    // The state refers to its clip by the path run.anim, and the clip's name is that path without
    // the extension. The override set uses this name as its key.
    EXPECT_EQ(controller->ClipName(controller->Layers()[0].states[0]), "run");
    auto set = bundle->LoadAsset<engine::AnimatorOverrideController>("rabbit_gold");
    ASSERT_TRUE(set);
    // Compares pointers: the set must share the controller that is already loaded, not hold a
    // second copy of it.
    EXPECT_EQ(set->Controller(), controller);
    ASSERT_TRUE(set->Get("run"));
    EXPECT_EQ(set->Get("run")->Name(), "gold");
    // This controller names a clip that is not in the archive and has an unknown key. The load
    // must give null, and the log must name the file and its line.
    EXPECT_FALSE(bundle->LoadAsset<engine::AnimatorController>("broken"));
    EXPECT_TRUE(log_.Contains("broken.controller:1: unknown key \"x\""));

    auto prefab = bundle->LoadAsset<engine::Prefab>("rabbit");
    ASSERT_TRUE(prefab);
    engine::SceneObject* rabbit = prefab->Instantiate();
    ASSERT_TRUE(rabbit);
    // The prefab holds only the state machine, so the listener is added here, before Advance.
    // Without a trace FrameShow would turn the event down and nothing would be recorded.
    rabbit->AddComponent<animtest::FrameShow>()->trace = &trace;
    auto* m = rabbit->GetComponent<engine::AnimStateMachine>();
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->Speed(), 0.5f);
    m->Advance(1.2f);  // half speed: 0.6 s of clip
    // The position of 0.6 s is past the event at 0.5 s and short of the loop end at 1 s, so
    // exactly one line is expected. The state is still called Run, as only its clip was replaced.
    EXPECT_THAT(trace, ElementsAre("Step@0.50 Run s=gold"));
}

}  // namespace
