/*
 * Builds a small playable scene on an engine that the fixture's constructor creates and its
 * destructor releases. The build helpers keep what they make in the fixture's pointers, and later
 * helpers read those pointers, so order matters: the camera step makes the canvas that the HUD and
 * the game tree hang from, and the rabbit step uses the camera, the radish counter and the run
 * controller. One chain of steps gives a flat strip with a bare scroller, another fills the
 * scroller with a full set of pieces. Tests then step frames, send input and read state, while a
 * log keeps the UI notifications in the order they came.
 */
#pragma once
// The land section built in code, piece by piece, on the simulated clock with one physics step
// per frame (0.02 s): a canvas that scales 720 pixels to 2 world units, the camera with the
// skills component, the HUD with its counters, the run controller, and the rabbit with its
// children, sensors and ground probe over a strip of ground. Tests add what they need.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/paths/paths.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/physics2d/layers.h"
#include "engine/physics2d/physics_2d.h"
#include "engine/physics2d/physics_world_2d.h"
#include "engine/physics2d/rigid_body_2d.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "runner/land/game_play_control.h"
#include "runner/land/over_ground_move.h"
#include "runner/land/rabbit_character.h"
#include "runner/land/rabbit_sensors.h"
#include "runner/land/radish.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/runner_layout.h"
#include "runner/land/runway.h"
#include "runner/land/skills_to_control.h"
#include "runner/land/ui_control.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace landtest {

// One unit is therefore 360 pixels. Tests divide by this to turn a height in units into canvas
// pixels: 0.85 units become 306 pixels.
inline constexpr float kPixel = 2.f / 720.f;  // world units per canvas pixel

// The figure's parameters and the states the rabbit reads, without clips.
inline std::shared_ptr<engine::AnimatorController> RabbitController() {
    // Die2 leads to Die02 from both Run and Fly, so a death ends in the same state on the ground
    // and in the air. The durations are 0, so no blend delays the switch and a test can check the
    // state name one frame after the trigger. Parameters without a transition are declared so that
    // they can be set and read back.
    static const char* kText = R"({"parameters": [
        {"name": "Run", "type": "Trigger"}, {"name": "Jump", "type": "Bool"},
        {"name": "Run1", "type": "Bool"}, {"name": "Run2", "type": "Bool"}, {"name": "Fly", "type": "Bool"},
        {"name": "DropGlide", "type": "Float"}, {"name": "Rotate_Fly", "type": "Bool"},
        {"name": "Rotate", "type": "Trigger"}, {"name": "Tram_Jump", "type": "Trigger"},
        {"name": "Panda", "type": "Trigger"}, {"name": "Panda_Run", "type": "Trigger"},
        {"name": "butterfly", "type": "Trigger"}, {"name": "butterfly_Fly", "type": "Trigger"},
        {"name": "Die1", "type": "Trigger"}, {"name": "DieAct", "type": "Float"},
        {"name": "Die2", "type": "Trigger"}, {"name": "Die3", "type": "Trigger"}],
      "layers": [{"name": "Base Layer", "defaultState": "Run",
        "states": [{"name": "Run"}, {"name": "Fly"}, {"name": "Die02"}],
        "transitions": [{"from": "Run", "to": "Fly", "duration": 0, "conditions": [{"parameter": "Fly", "mode": "If"}]},
                        {"from": "Run", "to": "Die02", "duration": 0, "conditions": [{"parameter": "Die2", "mode": "If"}]},
                        {"from": "Fly", "to": "Die02", "duration": 0, "conditions": [{"parameter": "Die2", "mode": "If"}]}]}]})";
    std::vector<engine::ContentIssue> issues;
    auto c = engine::AnimatorController::Read(kText, issues);
    // This check does not stop the test: the controller is returned even when the text had issues,
    // and the first message tells which part was wrong.
    EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().message);
    return c;
}

// Records the three notifications the run controller sends to the UI.
struct UiLog {
    // Kept in order of arrival, with the number as part of the text, such as "setDieNumber 2". One
    // vector comparison thus checks the calls, their argument and their order together.
    std::vector<std::string> calls;
    // The callbacks hold this log's address, so the log must not be moved or copied elsewhere
    // after listening has begun.
    void Listen() {
        UIControl* ui = UIControl::This();
        ui->OnReliveRabbit([this] { calls.push_back("reliveRabbit"); });
        ui->OnRenewGame([this] { calls.push_back("renewGame"); });
        ui->OnDieNumber([this](int d) { calls.push_back("setDieNumber " + std::to_string(d)); });
    }
};

// The constructor prepares only the engine and its shared settings. Each test or derived fixture
// builds the scene it needs, in the order the helpers demand.
class LandTest : public ::testing::Test {
protected:
    LandTest() {
        engine::EngineOptions o;
        // One simulated second is 50 frames, which is how the frame counts in the tests are to be
        // read: RunFrames(25) is half a second.
        o.simulatedStep = 0.02;
        engine_ = std::make_unique<engine::Engine>(o);
        engine::Paths::SetWritableDataFolder(dir_.Str());
        // Layers, gravity and the random state are set through static calls, so they are put into
        // a known state here instead of relying on what an earlier test left.
        engine::Layers::Reset();
        std::vector<engine::ContentIssue> issues;
        // Loaded before any scene object exists, because the helpers look up NGUI and Rotate by
        // name and set these tags on what they build.
        engine::Layers::Load(R"({"tags": ["Obstacle", "Trip", "stump", "stumpover", "trampoline", "leaf", "Panda",
            "Butterfly", "A_Hua", "Water", "waterDoor", "TimeDoor", "Radish"],
            "layers": {"8": "NGUI", "9": "Rotate"}})",
                             issues);
        engine::Physics2D::SetGravity({0, -9.81f});
        RunnerLayout::Use(true);
        // A fixed seed makes the piece draws repeat from run to run; a test that compares two runs
        // seeds again itself.
        engine::Random::InitState(7);
        uiLog_.Listen();
    }
    ~LandTest() override {
        // Released by hand because members are destroyed in reverse order of declaration: uiLog_,
        // declared after engine_, would otherwise be gone before the engine, although the UI
        // callbacks point to it.
        engine_.reset();
        engine::PhysicsWorld2D::Reset();
        engine::Screen::Reset();
    }
    engine::Engine& Eng() { return *engine_; }

    // The position is local to the parent, so its unit depends on where the object hangs: world
    // units without a parent, pixels under the canvas. The rabbit's (-100, -200) under Play is
    // about (-0.278, -0.556) in the world.
    static engine::SceneObject* Make(const std::string& name, engine::SceneObject* parent, engine::Vector3 at = {}) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent);
        o->GetTransform()->SetLocalPosition(at);
        return o;
    }
    // C is any collider type with isTrigger and SetSize. The size is in the object's local units
    // like the position, so under the canvas it is in pixels too.
    template <typename C>
    static C* Box(engine::SceneObject* o, engine::Vector2 size, bool trigger) {
        auto* box = o->template AddComponent<C>();
        box->isTrigger = trigger;
        box->SetSize(size);
        return box;
    }

    // Camera and skills first: everything after reads them at creation.
    void BuildCamera() {
        // The camera is a root object of its own, outside the canvas, so the pixel scale does not
        // shrink its position.
        engine::SceneObject* cam = Make("Camera", nullptr, {0, 0, -10});
        cam->SetTag("MainCamera");
        camera_ = cam->AddComponent<engine::Camera>();
        camera_->orthographicSize = 1;
        skills_ = cam->AddComponent<SkillsToControl>();
        canvas_ = Make("Canvas", nullptr);
        // Everything below the canvas can now be placed and sized in pixels. Depth keeps the scale
        // 1.
        canvas_->GetTransform()->SetLocalScale({kPixel, kPixel, 1});
    }

    // HUD: the two labels one level below a panel, with the bar and button beside them.
    void BuildHud() {
        // Needs canvas_, so the camera step has to come first.
        engine::SceneObject* hud = Make("HUD", canvas_);
        engine::SceneObject* panel = Make("Panel", hud);
        engine::SceneObject* energy = Make("Energy", hud);
        bar_ = Make("ScrollBar", energy)->AddComponent<engine::Image>();
        bar_->SetFillAmount(0);
        // An offset of (560, -280) from the middle of a 1280 x 720 screen is the point (1200, 80)
        // counted from the lower left corner, which is where the spin test presses. Move the
        // button and that press has to move too.
        button_ = Make("energyBtn", hud, {560, -280, 0});
        button_->SetLayer(engine::Layers::NameToLayer("Rotate"));
        Box<engine::BoxCollider2D>(button_, {120, 120}, true);
        engine::SceneObject* radishLabel = Make("RadishLabel", panel);
        radishLabel->AddComponent<engine::Text>();
        engine::SceneObject* distanceLabel = Make("DistanceLabel", panel);
        distanceLabel->AddComponent<engine::Text>();
        // The label is off while RadishControl is added, so the component first becomes active
        // when it is already in place beside its Text.
        radishLabel->SetActive(false);
        radish_ = radishLabel->AddComponent<RadishControl>();
        radishLabel->SetActive(true);
        distanceLabel_ = distanceLabel;
        UIControl::This()->SetRadish(radish_);
        UIControl::This()->mRadishNode = Make("RadishNode", hud, {-560, 300, 0})->GetTransform();
    }

    // The distance tracker, once the runway panel exists (it finds the scroller from it).
    RoleDistance* BuildDistance(engine::Transform* runwayPanel) {
        // Off while mtRunway is assigned, so the tracker has its runway by the time it becomes
        // active. On an active label it could start without one.
        distanceLabel_->SetActive(false);
        distance_ = distanceLabel_->AddComponent<RoleDistance>();
        distance_->mtRunway = runwayPanel;
        distanceLabel_->SetActive(true);
        UIControl::This()->SetDistance(distance_);
        // The controller is linked only if BuildGame has run before; otherwise the test has to set
        // mDistance itself.
        if (game_) game_->mDistance = distance_;
        return distance_;
    }

    // The land hangs from SceneOverall while the rabbit later goes directly under Play, so the
    // land can be switched off or scrolled without taking the rabbit along.
    void BuildGame() {
        gameObj_ = Make("Game", canvas_);
        game_ = gameObj_->AddComponent<GamePlayControl>();
        play_ = Make("Play", gameObj_);
        landRoot_ = Make("LandOverall", Make("SceneOverall", play_));
    }

    // A scroller without layers: it refuses to scroll (and says so) but runs speed bursts.
    OverGroundMove* BareScroller() {
        // Uses landRoot_ and game_ unchecked, so it must follow BuildGame. A test takes either
        // this scroller or the one from BuildLand, as both go on the same object.
        scroller_ = landRoot_->AddComponent<OverGroundMove>();
        game_->mGroundOver = scroller_;
        return scroller_;
    }

    // A strip of ground on the NGUI layer with its top at local y `top`.
    engine::SceneObject* Ground(const std::string& name, float left, float right, float top,
                                engine::SceneObject* parent = nullptr) {
        // The box is 100 high and centred on its object, so the centre lies 50 below the top. Left
        // -1000, right 1000 and top -250 give a centre of (0, -300) and a size of 2000 x 100. With
        // a piece as parent the same numbers are local to it and the strip travels along.
        engine::SceneObject* g = Make(name, parent ? parent : play_, {(left + right) / 2, top - 50, 0});
        g->SetLayer(engine::Layers::NameToLayer("NGUI"));
        Box<engine::BoxCollider2D>(g, {right - left, 100}, false);
        return g;
    }

    // The rabbit at (-100, -200), 80 x 100 pixels, feet at -250.
    void BuildRabbit() {
        engine::SceneObject* r = Make("RabbitRoot", play_, {-100, -200, 0});
        // The whole tree stays inactive until the children, the probe points and the camera link
        // are set, so that activation finds a complete rabbit.
        r->SetActive(false);
        auto* body = r->AddComponent<engine::RigidBody2D>();
        body->freezeRotation = true;
        engine::SceneObject* figure = Make("Rabbit", r);
        anim_ = figure->AddComponent<engine::AnimStateMachine>();
        anim_->controller = RabbitController();
        engine::SceneObject* pickup = Make("RadishCollider", figure);
        Box<engine::BoxCollider2D>(pickup, {80, 100}, true);
        pickup->AddComponent<RadishCollider>();
        Make("FitCollider", figure);
        engine::SceneObject* fit = Make("FitSensor", figure, {40, 0, 0});
        Box<engine::BoxCollider2D>(fit, {40, 80}, true);
        fit->AddComponent<FitControl>();
        engine::SceneObject* bodyCol = Make("RabbitCollider", r);
        Box<engine::BoxCollider2D>(bodyCol, {80, 100}, false);
        bodyCol->AddComponent<RabbitCollider>();
        // The trip box reaches from 55 to 25 below the root, 5 pixels lower than the body box,
        // whose bottom is at -50.
        engine::SceneObject* trip = Make("DieCollider", r, {0, -40, 0});
        Box<engine::BoxCollider2D>(trip, {70, 30}, true);
        trip->AddComponent<DieCollider>();
        engine::SceneObject* spin = Make("RotateCollider", r);
        Box<engine::BoxCollider2D>(spin, {120, 120}, true);
        spin->AddComponent<RotateCollider>();
        // The two probe points straddle the feet: with the body's bottom at -50, one is 2 pixels
        // inside it and the other 6 pixels below, so the top of the ground lies between them when
        // the rabbit stands.
        engine::SceneObject* p1 = Make("GroundTransform1", r, {0, -48, 0});
        engine::SceneObject* p2 = Make("GroundTransform2", r, {0, -56, 0});
        rabbit_ = r->AddComponent<RabbitCharacter>();
        rabbit_->mGroundTransform = {p1->GetTransform(), p2->GetTransform()};
        rabbit_->mCamera = camera_;
        r->SetActive(true);
        rabbitObj_ = r;
        body_ = body;
        // The controller and the radish counter must exist by now, as neither pointer is checked.
        game_->mRabbit = rabbit_;
        radish_->msRabbitScript = rabbit_;
        // Only a scroller made earlier is linked. This is why BuildLand or BareScroller comes
        // before the rabbit.
        if (scroller_) scroller_->mRabbitScript = rabbit_;
    }

    // Camera, HUD, controller, ground under the rabbit, rabbit; then settles it on the ground.
    void BuildRunner(bool settle = true, bool scroller = true) {
        BuildCamera();
        BuildHud();
        BuildGame();
        if (scroller) BareScroller();
        Ground("Ground", -1000, 1000, -250);
        BuildRabbit();
        // Ten frames are 0.2 s, enough for the ground contact to be noticed. Pass false to watch
        // the first frames instead.
        if (settle) Eng().RunFrames(10);
    }

    // The land section: scenery, trees, the runway panel with `pieces` pieces (each a strip of
    // ground, a radish group and, on every fifth, an obstacle), the doors, the river and the
    // chaser, then the scroller over them. Call before BuildRabbit.
    void BuildLand(int pieces = OverGroundMove::kPieces) {
        // The land is off until its last link is set. The scroller is added early because the
        // loops below fill its lists, yet it becomes active only when the lists are complete.
        landRoot_->SetActive(false);
        engine::SceneObject* scenery = Make("Scenery", landRoot_);
        engine::SceneObject* trees = Make("Tree", landRoot_);
        engine::SceneObject* panel = Make("RunwayPanel", landRoot_);
        engine::SceneObject* runway = Make("Runway", panel);
        engine::SceneObject* top = Make("TopLeaf", landRoot_);
        engine::SceneObject* river = Make("Rivers", panel, {0, -420, 0});
        river->SetTag("Water");
        // The river spans y -450 to -390 while the ground's top is at -250, so a rabbit standing
        // on a strip does not touch the water.
        Box<engine::BoxCollider2D>(river, {4000, 60}, true);
        Make("a_hua", landRoot_, {-600, -200, 0})->SetTag("A_Hua");
        scroller_ = landRoot_->AddComponent<OverGroundMove>();
        for (int i = 0; i < 2; ++i) {
            scroller_->ScenerySub.emplace_back(
                Make("Scenery" + std::to_string(i), scenery, {2150.f * i, 0, 0})->GetTransform());
            scroller_->TopLeafSub.emplace_back(
                Make("Leaf" + std::to_string(i), top, {1395.f * i, 0, 0})->GetTransform());
        }
        for (int i = 0; i < 3; ++i) {
            engine::SceneObject* t = Make("Tree" + std::to_string(i), trees);
            t->SetActive(i == 0);
            scroller_->TreeSub.emplace_back(t->GetTransform());
        }
        // A piece's ground is 1900 wide, from -950 to 950. The next piece is placed 1900 further
        // on, so its left edge falls on the right edge of the one before and leaves no gap.
        for (int i = 0; i < pieces; ++i) {
            engine::SceneObject* piece = Make("Piece" + std::to_string(i), runway);
            Ground("Ground", -950, 950, -250, piece);
            engine::SceneObject* group = Make("Radish", piece);
            engine::SceneObject* r = Make("Radish0", group, {200, -150, 0});
            r->SetTag("Radish");
            r->AddComponent<engine::SpriteRenderer>();
            Box<engine::BoxCollider2D>(r, {40, 40}, true);
            r->AddComponent<Radish>();
            piece->AddComponent<::Runway>();
            // The pieces are all built at the same spot, so just the first may be active, or their
            // strips and radishes would lie on top of each other.
            piece->SetActive(i == 0);
            scroller_->RunwaySub.emplace_back(piece->GetTransform());
        }
        // The scroller gets no link to the doors here, although tests read them later from its
        // mWaterDoor and mTimeDoor. Keep their names, tags and place in the tree.
        Make("WaterDoor", runway)->SetTag("waterDoor");
        Make("TimeDoor", runway)->SetTag("TimeDoor");
        scroller_->LandOverall = landRoot_->GetTransform();
        scroller_->Scenery = scenery->GetTransform();
        scroller_->Tree = trees->GetTransform();
        scroller_->Runway = runway->GetTransform();
        scroller_->TopLeaf = top->GetTransform();
        scroller_->Rivers = river->GetTransform();
        game_->mGroundOver = scroller_;
        landRoot_->SetActive(true);
        // This is the object the pieces hang from. Its local x is the scroll position, which falls
        // below zero as the run goes on.
        runwayPanel_ = runway->GetTransform();
    }
    // Index of the piece placed last, 0 right after a new run.
    int Ahead() const { return scroller_->LastNum[1]; }
    // Index of the piece being left, or -1 after a new run until the first placement.
    int Behind() const { return scroller_->LastDelNum[1]; }
    // The index is not checked and has to be a valid piece number; do not pass on a Behind() of
    // -1.
    engine::Transform* PieceT(int n) const { return scroller_->RunwaySub[static_cast<std::size_t>(n)].Get(); }

    // The pointer stays down until Release, so tests run a frame in between. The point is far from
    // the energy button and so asks for a plain jump.
    void Tap() { engine::Input::PressPointer({100, 400}); }
    void Release() { engine::Input::ReleasePointer(); }
    // In world units, unlike the local positions, which are in pixels.
    float WorldY() const { return rabbitObj_->GetTransform()->Position().y; }

    testsupport::TempDir dir_;
    testsupport::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
    UiLog uiLog_;
    // The pointers from here on are null until the helper that fills them has run.
    engine::Camera* camera_ = nullptr;
    SkillsToControl* skills_ = nullptr;
    engine::SceneObject* canvas_ = nullptr;
    engine::Image* bar_ = nullptr;
    engine::SceneObject* button_ = nullptr;
    RadishControl* radish_ = nullptr;
    engine::SceneObject* distanceLabel_ = nullptr;
    RoleDistance* distance_ = nullptr;
    engine::SceneObject* gameObj_ = nullptr;
    GamePlayControl* game_ = nullptr;
    engine::SceneObject* play_ = nullptr;
    engine::SceneObject* landRoot_ = nullptr;
    OverGroundMove* scroller_ = nullptr;
    engine::Transform* runwayPanel_ = nullptr;
    engine::SceneObject* rabbitObj_ = nullptr;
    RabbitCharacter* rabbit_ = nullptr;
    engine::RigidBody2D* body_ = nullptr;
    engine::AnimStateMachine* anim_ = nullptr;
};

}  // namespace landtest
