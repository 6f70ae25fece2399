/*
 * Builds the world that the water tests run in and gives them handles to its parts. A test calls
 * BuildWorld once its own set-up begins, then changes objects through the protected pointers and
 * advances the engine frame by frame. Construction order matters, because the water section hangs
 * below the land's parent and refers to land objects. The pointers are plain and stay null until
 * BuildWater has filled them. Small helpers add creatures and touch triggers, read or set the
 * rabbit's depth, and tap for one frame.
 */
#pragma once
// The water section built in code over the land fixture: the scene-wide state machine on
// "SceneOverall", the water root "WaterOverall" with its scroller, two sand and two mountain
// tiles, fish groups (a fish and a radish each), the shark, the tortoise on its carrier, and the
// swimming rabbit below "ShakeCamera" with its figure and belly sensor. The water root is made
// hidden and shown once the run controller knows its scroller and rabbit, as in the scene.

#include <string>
#include <vector>

#include "runner/land/land_fixture.h"
#include "runner/section_machines.h"
#include "runner/water/control_collide_w.h"
#include "runner/water/fish_recover.h"
#include "runner/water/over_water_move.h"
#include "runner/water/sea_creatures.h"
#include "runner/water/shark_script.h"
#include "runner/water/water_rabbit_character.h"

namespace watertest {

class WaterTest : public landtest::LandTest {
protected:
    // Land first (the scene-wide machine sits on its parent), then the water section.
    void BuildWorld(int groups = 4, bool landPieces = false) {
        BuildCamera();
        BuildHud();
        BuildGame();
        if (landPieces) BuildLand();
        else BareScroller();
        // The land root must exist by now, since its parent carries the state machine and becomes
        // the parent of the water root.
        sceneOverall_ = landRoot_->Parent();
        sceneAnim_ = sceneOverall_->AddComponent<engine::AnimStateMachine>();
        sceneAnim_->SetController(SectionController());
        Ground("Ground", -1000, 1000, -250);
        BuildRabbit();
        BuildWater(groups);
    }

    // Objects are made from parent to child, and components are added after the children they work
    // with. The run controller gets its two references last, just before the section is shown.
    void BuildWater(int groups) {
        water_ = Make("WaterOverall", sceneOverall_);
        water_->SetActive(false);
        water_->SetTag("Untagged");
        scrollerW_ = water_->AddComponent<OverWaterMove>();
        engine::SceneObject* sand = Make("SandMove", Make("SandPanel", water_));
        engine::SceneObject* mountains = Make("MountainMove", Make("MountainPanel", water_));
        for (int i = 0; i < 2; ++i) {
            // The two tiles stand at 0 and 2110, one tile width apart, so that the row has no gap
            // at the start.
            scrollerW_->SandSub.emplace_back(
                Make("Sand" + std::to_string(i), sand, {2110.f * i, -300, 0})->GetTransform());
            scrollerW_->MounSub.emplace_back(
                Make("Mountain" + std::to_string(i), mountains, {2110.f * i, -200, 0})->GetTransform());
        }
        engine::SceneObject* animals = Make("AnimalPanel", water_);
        engine::SceneObject* moving = Make("MoveAnimal", animals);
        fishPanel_ = Make("FishMove", moving);
        for (int g = 0; g < groups; ++g) {
            engine::SceneObject* group = Make("Group" + std::to_string(g), fishPanel_);
            // The path names "Fish/fish" and "Radish/radish" are relied on by tests that look
            // these objects up in a group.
            engine::SceneObject* fishes = Make("Fish", group);
            engine::SceneObject* fish = Make("fish", fishes, {400, 100, 0});
            fish->SetTag("Fish");
            fish->AddComponent<engine::SpriteRenderer>();
            Box<engine::BoxCollider2D>(fish, {60, 40}, true);
            Machine(fish, {"Fish"});
            engine::SceneObject* radishes = Make("Radish", group);
            engine::SceneObject* radish = Make("radish", radishes, {800, 0, 0});
            radish->SetTag("Radish");
            radish->AddComponent<engine::SpriteRenderer>();
            Box<engine::BoxCollider2D>(radish, {40, 40}, true);
            radish->AddComponent<Radish>();
            // Added after the fish and the radish, so both already stand at their home places
            // below the group.
            group->AddComponent<FishRecover>();
            // Only group 0 is shown, as the opening group; the others stay hidden until the
            // scroller draws them.
            group->SetActive(g == 0);
            scrollerW_->FishSub.emplace_back(group);
        }
        // At x = -700 the shark starts left of -500, in the range where it approaches at mfSpeed.
        sharkObj_ = Make("Shark", moving, {-700, 0, 0});
        sharkObj_->SetTag("Shark");
        auto* sharkBody = sharkObj_->AddComponent<engine::RigidBody2D>();
        // Without gravity or rotation the shark's position changes only by its script or by a
        // test. The swimming rabbit's body is set up the same way.
        sharkBody->gravityScale = 0;
        sharkBody->freezeRotation = true;
        Box<engine::BoxCollider2D>(sharkObj_, {160, 60}, true);
        sharkAnim_ = Machine(sharkObj_, {"BiteRabbit"});
        shark_ = sharkObj_->AddComponent<SharkScript>();
        // The shark's land references come from the land fixture; they are what it needs to throw
        // the rabbit back ashore and to close the water section.
        shark_->mgLandRabbit = rabbit_;
        shark_->mgLandOverall = landRoot_;
        shark_->mgWaterOverall = water_;
        // Three levels: the carrier that the scroller shows and that leaves after the ride, "tors"
        // whose animation is stopped and started, and the tortoise with its collider and script.
        carrier_ = Make("TortoiseMove", animals, {1200, 0, 0});
        engine::SceneObject* tors = Make("tors", carrier_);
        torsAnim_ = Machine(tors, {});
        tortoiseObj_ = Make("tortoise", tors);
        tortoiseObj_->SetTag("Tortoise");
        Box<engine::BoxCollider2D>(tortoiseObj_, {120, 60}, true);
        Machine(tortoiseObj_, {"Rush", "Swim"});
        // The rider is a second picture of the rabbit on the tortoise, shown during a ride while
        // the swimming figure is hidden.
        engine::SceneObject* rider = Make("g_Rabbit", tortoiseObj_);
        rider->AddComponent<engine::SpriteRenderer>();
        Machine(rider, {"gAnim", "fAnim"});
        tortoise_ = tortoiseObj_->AddComponent<TortoiseScript>();
        shake_ = Make("ShakeCamera", water_);
        shakeAnim_ = Machine(shake_, {});
        wRabbitObj_ = Make("waterrabbit", shake_, {-100, -45, 0});
        auto* body = wRabbitObj_->AddComponent<engine::RigidBody2D>();
        body->gravityScale = 0;
        body->freezeRotation = true;
        Box<engine::BoxCollider2D>(wRabbitObj_, {80, 80}, true);
        engine::SceneObject* figure = Make("wRabbit", wRabbitObj_);
        // The names in Machine's second list are boolean parameters, the kind read with GetBool.
        figureAnim_ = Machine(figure, {"HitDizzy", "SwimFish", "Bite", "Ink", "InkSwim"}, {"FeetMove", "FeetSwim"});
        tummy_ = Make("Tummy", wRabbitObj_, {0, -20, 0});
        Box<engine::BoxCollider2D>(tummy_, {40, 20}, true);
        tummy_->AddComponent<TummyCollder>();
        // The tortoise gets the figure, not the whole rabbit, so a ride hides the picture and
        // leaves the rabbit's object active.
        tortoise_->mgRabbit = figure;
        // The figure and the belly sensor must be below the rabbit already when its character
        // component is added.
        wRabbit_ = wRabbitObj_->AddComponent<WaterRabbitCharacter>();
        game_->mWaterOver = scrollerW_;
        game_->mwRabbit = wRabbit_;
        water_->SetActive(true);
    }

    // A creature of `tag` with component C placed in the water root's frame.
    template <typename C>
    C* Creature(const std::string& name, const std::string& tag, engine::SceneObject* parent, engine::Vector3 at) {
        engine::SceneObject* o = Make(name, parent, at);
        o->SetTag(tag);
        Box<engine::BoxCollider2D>(o, {60, 60}, true);
        return o->AddComponent<C>();
    }

    // Puts a trigger of `tag` over the swimming rabbit and runs a physics step so the contact begins.
    engine::SceneObject* TouchRabbit(const std::string& tag, engine::SceneObject* parent = nullptr) {
        const engine::Vector3 at = wRabbitObj_->GetTransform()->Position();
        // With no parent given, the trigger becomes a root object. Its place is set in world
        // coordinates, so the parent's own position does not matter.
        engine::SceneObject* o = engine::SceneObject::Create(tag + "Touch", parent);
        o->GetTransform()->SetPosition(at);
        o->SetTag(tag);
        Box<engine::BoxCollider2D>(o, {60, 60}, true);
        // The caller may still move the object before its next frame, as the shark's fish test
        // does to place it over the shark.
        return o;
    }

    // Local to "ShakeCamera", while the shark's y is local to "MoveAnimal". The two can be
    // compared as long as both parents stand at the same height.
    float RabbitY() const { return wRabbitObj_->GetTransform()->LocalPosition().y; }
    void SetRabbitY(float y) {
        engine::Transform* t = wRabbitObj_->GetTransform();
        // Keeps x and sets z to 0, so only the depth changes.
        t->SetLocalPosition({t->LocalPosition().x, y, 0});
    }
    // The press lasts exactly one frame; releasing it afterwards keeps the next frame from seeing
    // it as still held.
    void TapFrame() {
        Tap();
        Eng().Frame();
        Release();
    }

    // Plain pointers to objects that the engine holds. A second BuildWorld overwrites them, so
    // they refer to the latest world only.
    engine::SceneObject* sceneOverall_ = nullptr;
    engine::AnimStateMachine* sceneAnim_ = nullptr;
    engine::SceneObject* water_ = nullptr;
    OverWaterMove* scrollerW_ = nullptr;
    engine::SceneObject* fishPanel_ = nullptr;
    engine::SceneObject* sharkObj_ = nullptr;
    engine::AnimStateMachine* sharkAnim_ = nullptr;
    SharkScript* shark_ = nullptr;
    engine::SceneObject* carrier_ = nullptr;
    engine::AnimStateMachine* torsAnim_ = nullptr;
    engine::SceneObject* tortoiseObj_ = nullptr;
    TortoiseScript* tortoise_ = nullptr;
    engine::SceneObject* shake_ = nullptr;
    engine::AnimStateMachine* shakeAnim_ = nullptr;
    engine::SceneObject* wRabbitObj_ = nullptr;
    engine::AnimStateMachine* figureAnim_ = nullptr;
    engine::SceneObject* tummy_ = nullptr;
    WaterRabbitCharacter* wRabbit_ = nullptr;
};

}  // namespace watertest
