// The small content components: the parallax layer, the frozen section machines, the lotus
// leaf's one reaction per reset and the door flash.
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "land_fixture.h"
#include "runner/land/back_groud_move.h"
#include "runner/land/runway_content.h"

namespace {

using landtest::LandTest;
using ContentTest = LandTest;

TEST_F(ContentTest, TheParallaxLayerFollowsItsTargetScaledOnTheChosenAxes) {
    engine::SceneObject* target = Make("target", nullptr, {10, 5, 0});
    engine::SceneObject* layer = Make("layer", nullptr, {0, 0, 3});
    // The layer stays off until its target, scale and axes are set, so the component is first
    // enabled with its fields complete.
    layer->SetActive(false);
    auto* move = layer->AddComponent<BackGroudMove>();
    move->focusTarget = target->GetTransform();
    move->parallaxScale = 0.5f;
    move->X_Move = true;
    move->Y_Move = false;
    layer->SetActive(true);
    target->GetTransform()->SetLocalPosition({14, 9, 0});
    Eng().Frame();
    // d = (camPos - target) * 0.5 = (-2, -2); x -= -2; y unchanged.
    EXPECT_FLOAT_EQ(layer->GetTransform()->LocalPosition().x, 2.f);
    EXPECT_FLOAT_EQ(layer->GetTransform()->LocalPosition().y, 0.f);
    EXPECT_FLOAT_EQ(layer->GetTransform()->LocalPosition().z, 3.f);
    // The target has not moved since the last frame, so the difference is zero and x stays at 2.
    // Measuring from the starting position each time would push the layer on to 4.
    Eng().Frame();
    EXPECT_FLOAT_EQ(layer->GetTransform()->LocalPosition().x, 2.f);
}

TEST_F(ContentTest, SectionMachinesFreezeWhenFirstEnabledOnly) {
    engine::SceneObject* land = Make("land", nullptr);
    auto* machine = land->AddComponent<engine::AnimStateMachine>();
    engine::SceneObject* o = Make("scenes", nullptr);
    o->SetActive(false);
    auto* freeze = o->AddComponent<SceneMove>();
    // landScene has to be set while the object is off, because the freeze happens inside
    // SetActive(true): the speed is read below with no frame in between.
    freeze->landScene = land;
    o->SetActive(true);
    EXPECT_FLOAT_EQ(machine->Speed(), 0.f);
    machine->SetSpeed(1);  // a hand-over starts it
    // Enabling a second time must leave the speed at 1. Freezing again here would stop a section
    // that is already running.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FLOAT_EQ(machine->Speed(), 1.f);
}

TEST_F(ContentTest, ALotusLeafReactsOnceUntilItsPieceIsResetAndTheFlashFades) {
    engine::SceneObject* leafObj = Make("leaf", nullptr);
    engine::SceneObject* art = Make("art", leafObj);
    auto* machine = art->AddComponent<engine::AnimStateMachine>();
    std::vector<engine::ContentIssue> issues;
    // Leaf leads from Idle to Sink and start leads back. The zero durations let one frame finish a
    // change, so each state can be checked after a single Frame().
    machine->SetController(engine::AnimatorController::Read(
        R"({"parameters": [{"name": "Leaf", "type": "Trigger"}, {"name": "start", "type": "Trigger"}],
            "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Sink"}],
              "transitions": [{"from": "Idle", "to": "Sink", "duration": 0, "conditions": [{"parameter": "Leaf", "mode": "If"}]},
                              {"from": "Sink", "to": "Idle", "duration": 0, "conditions": [{"parameter": "start", "mode": "If"}]}]}]})",
        issues));
    auto* leaf = leafObj->AddComponent<LotusLeafScript>();
    Eng().Frame();
    leaf->playAnim();
    Eng().Frame();
    EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Sink");
    EXPECT_FALSE(leaf->mbFirst);
    leaf->startUpdateRadish();
    Eng().Frame();
    EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Idle");
    // The reset made the leaf ready again, so the first call sinks it and the repeated one must
    // leave it in Sink.
    leaf->playAnim();
    leaf->playAnim();
    Eng().Frame();
    EXPECT_EQ(machine->GetCurrentAnimatorStateInfo(0).name, "Sink");

    engine::SceneObject* panel = Make("flashPanel", nullptr);
    auto* image = panel->AddComponent<engine::Image>();
    // Starting from 0 shows that the alpha of 1 comes from PlayFlashAnim() itself, before a frame
    // has run.
    image->SetAlpha(0);
    auto* flash = panel->AddComponent<FlashScript>();
    flash->PlayFlashAnim();
    EXPECT_FLOAT_EQ(image->Alpha(), 1.f);
    Eng().RunFrames(30);
    EXPECT_FLOAT_EQ(image->Alpha(), 0.f);
    EXPECT_EQ(flash->miFlashes, 1);
}

}  // namespace
