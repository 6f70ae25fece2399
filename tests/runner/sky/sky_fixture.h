/*
 * Builds a small sky world for tests to drive by hand: a rabbit on flat ground, a door to the sky
 * and the sky itself. BuildWorld() makes the land side first, then calls BuildSky(), and makes the
 * door last because it needs both roots. A test enters the sky through the door or the control,
 * after which the stay timer and the scroller act on the objects kept in the fields. Those fields
 * stay null until BuildWorld() has run.
 */
#pragma once
// The sky section built in code over the land fixture: the land root "LandOverall" with the
// time door four levels below the scene-wide machine on "SceneOverall", and the sky root with
// its stay timer, scroller, three roads of two tiles and radish groups (two radishes each).

#include <string>

#include "runner/land/land_fixture.h"
#include "runner/section_machines.h"
#include "runner/sky/control_time_door.h"
#include "runner/sky/over_radish_move.h"
#include "runner/sky/sky_to_land.h"

namespace skytest {

class SkyTest : public landtest::LandTest {
protected:
    void BuildWorld(int groups = 4) {
        BuildCamera();
        BuildHud();
        BuildGame();
        BareScroller();
        // The land root's parent takes the part of the scene-wide object. The sky is built under
        // it as a sibling of the land, so hiding one does not hide the other.
        sceneOverall_ = landRoot_->Parent();
        sceneAnim_ = sceneOverall_->AddComponent<engine::AnimStateMachine>();
        sceneAnim_->SetController(watertest::SectionController());
        Ground("Ground", -1000, 1000, -250);
        BuildRabbit();
        runway_ = Make("Runway", Make("RunwayPanel", landRoot_));
        BuildDistance(runway_->GetTransform());
        BuildSky(groups);
        door_ = Make("SkyDoor", runway_);
        door_->SetTag("TimeDoor");
        // The door stays off until its control has both roots and the collider, and is switched on
        // as the last step.
        door_->SetActive(false);
        doorCollider_ = Box<engine::BoxCollider2D>(door_, {100, 200}, false);
        door_->GetTransform()->SetPosition({5, 5, 0});  // out of the way until a test uses it
        control_ = door_->AddComponent<ControlTimeDoor>();
        control_->LandObj = landRoot_;
        control_->RadishObj = sky_;
        control_->colObj = doorCollider_;
        door_->SetActive(true);
    }

    // BuildGame() and BuildDistance() must have run before this, since the end of this method
    // writes into game_ and distance_.
    void BuildSky(int groups) {
        sky_ = Make("RadishOverall", sceneOverall_);
        sky_->SetActive(false);
        skyToLand_ = sky_->AddComponent<SkyToLand>();
        skyToLand_->landObj = landRoot_;
        scrollerS_ = sky_->AddComponent<OverRadishMove>();
        engine::SceneObject* panel = Make("Panel", sky_);
        engine::SceneObject* radishRoad = Make("RadishRoad", panel);
        engine::SceneObject* starRoad = Make("StarRoad", Make("rainbowPanel", sky_));
        engine::SceneObject* cloudRoad = Make("CloudRoad", panel);
        for (int i = 0; i < 2; ++i) {
            // The second tile of each road starts one tile width after the first: 4300, 2350 and
            // 5000. The recycling tests count on these widths.
            scrollerS_->SubRadish.emplace_back(
                Make("R" + std::to_string(i), radishRoad, {4300.f * i, 0, 0})->GetTransform());
            scrollerS_->SubStar.emplace_back(
                Make("S" + std::to_string(i), starRoad, {2350.f * i, 0, 0})->GetTransform());
            scrollerS_->SubCloud.emplace_back(
                Make("C" + std::to_string(i), cloudRoad, {5000.f * i, 0, 0})->GetTransform());
        }
        carrier_ = Make("RadishMove", Make("RadishPanel", sky_));
        for (int g = 0; g < groups; ++g) {
            engine::SceneObject* group = Make("Group" + std::to_string(g), carrier_);
            engine::SceneObject* radishes = Make("Radish", group);
            for (int r = 0; r < 2; ++r) {
                engine::SceneObject* radish = Make("radish" + std::to_string(r), radishes, {100.f * r, 200, 0});
                radish->SetTag("Radish");
                radish->AddComponent<engine::SpriteRenderer>();
                Box<engine::BoxCollider2D>(radish, {40, 40}, true);
                radish->AddComponent<Radish>();
            }
            group->AddComponent<SkyRabbit>();
            // Group 0 is the opening one and the only one shown at first; the others wait for the
            // scroller to place them.
            group->SetActive(g == 0);
            scrollerS_->SubEatRadish.emplace_back(group->GetTransform());
        }
        game_->mRadishOver = scrollerS_;
        distance_->mtRadish = carrier_->GetTransform();
        // Switching the sky on once lets its components start with their lists filled. The check
        // for too few groups also reports during this step, so it must come after the loops above.
        sky_->SetActive(true);
        sky_->SetActive(false);  // hidden until the door, as in the scene
    }

    engine::SceneObject* sceneOverall_ = nullptr;
    engine::AnimStateMachine* sceneAnim_ = nullptr;
    engine::SceneObject* runway_ = nullptr;
    engine::SceneObject* sky_ = nullptr;
    SkyToLand* skyToLand_ = nullptr;
    OverRadishMove* scrollerS_ = nullptr;
    engine::SceneObject* carrier_ = nullptr;
    engine::SceneObject* door_ = nullptr;
    engine::BoxCollider2D* doorCollider_ = nullptr;
    ControlTimeDoor* control_ = nullptr;
};

}  // namespace skytest
