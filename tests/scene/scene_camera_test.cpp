// The scene cameras: drags glide the camera inside its box or area, pinches zoom within 30..80
// degrees, taps on objects reach the scripts, and SceneMgr's focus and follow.
#include <cmath>
#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gestures/gestures.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "lua/lua_host_fixture.h"
#include "scene/main_scene_mgr.h"
#include "scene/scene_mgr.h"

namespace {

using engine::Input;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Exercises two camera controllers, SceneMgr and MainSceneMgr, on a 1000 x 600 screen. Gestures
// arrive either as pointer input over several frames, through the recogniser, or as a Gesture
// handed straight to the handler when only its arithmetic matters. A drag does not move the camera
// itself: it sets the target CurPos, and the following frames glide the camera there until CurPos
// is back at (0, 0, 0), which stands for no target. A pinch changes the field of view within the
// call. Frames last 1/60 s, so 120 of them give a glide two seconds to settle.
constexpr Vector2 kCentre{500, 300};

// Compares the length of the whole difference, not each axis, and a distance equal to the
// tolerance still passes.
bool Near(Vector3 a, Vector3 b, float tolerance) { return Vector3::Distance(a, b) <= tolerance; }

std::string Shown(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class SceneCameraTest : public testsupport::LuaHostTest {
protected:
    // The camera has to exist before Place, which hands its transform to the controller. It starts
    // 10 up, and the drags below are expected to keep that height. It is made perspective because
    // the pinch tests work on the field of view.
    void SetUp() override {
        engine::Screen::SetDesignResolution(1000, 600);
        camera_ = SceneObject::Create("Main Camera");
        camera_->SetTag("MainCamera");
        camera_->GetTransform()->SetPosition({0, 10, 0});
        cam_ = camera_->AddComponent<engine::Camera>();
        cam_->orthographic = false;
    }

    // A controller made inactive, set up, then enabled, as a scene would place it.
    template <typename T, typename Setup>
    T* Place(Setup setup) {
        SceneObject* o = SceneObject::Create(engine::TypeName<T>());
        // While the object is inactive, the camera and the limits can be filled in before enabling
        // runs. Enabling already uses them: it notes the camera's position as home or sends the
        // camera there.
        o->SetActive(false);
        T* c = o->AddComponent<T>();
        c->CameraTran = camera_->GetTransform();
        // Runs after the camera is assigned, so a setup may rely on CameraTran or replace it.
        setup(*c);
        o->SetActive(true);
        return c;
    }

    // One finger down, moved by `delta` in one frame, lifted.
    void Drag(Vector2 delta, Vector2 from = kCentre) {
        Input::PressPointer(from);
        Eng().Frame();
        Input::MovePointer(from + delta);
        Eng().Frame();
        Input::ReleasePointer();
        Eng().Frame();
    }
    // The pointer stays in place between press and release, which makes this a tap and not a drag.
    void Tap(Vector2 at) {
        Input::PressPointer(at);
        Eng().Frame();
        Input::ReleasePointer();
        Eng().Frame();
    }
    Vector3 CameraAt() const { return camera_->GetTransform()->Position(); }

    SceneObject* camera_ = nullptr;
    engine::Camera* cam_ = nullptr;
};

TEST(CameraAreaTest, InsideMeansStrictlyBetweenBothPairsOfOppositeSides) {
    // Corners are listed left and right in front, then left and right behind. The order matters:
    // the same square listed round its ring is refused even for its centre, and so is a list
    // without exactly four corners.
    const std::vector<Vector3> square{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    // A slanted area, wider at the back: (-2, 0)..(2, 0) in front, (-4, 4)..(4, 4) behind.
    const std::vector<Vector3> trapezoid{{-2, 0, 0}, {2, 0, 0}, {-4, 0, 4}, {4, 0, 4}};
    // In the trapezoid the half-width at depth z is 2 + z / 2. At z = 3.5 it is 3.75, so x = 3.5
    // is inside. At z = 1 it is 2.5, so x = 3 is outside, although it would fit further back.
    struct Case {
        const char* what;
        std::vector<Vector3> rect;
        Vector3 p;
        bool inside;
    } cases[] = {
        {"centre of the square", square, {0.5f, 0, 0.5f}, true},
        {"near a corner", square, {0.01f, 0, 0.99f}, true},
        {"on a side", square, {0.5f, 0, 0}, false},
        {"on a corner", square, {1, 0, 1}, false},
        {"beyond a side", square, {1.5f, 0, 0.5f}, false},
        {"beyond both", square, {-1, 0, -1}, false},
        {"corners listed round the ring", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0.5f, 0, 0.5f}, false},
        {"three corners", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0.2f, 0, 0.2f}, false},
        {"five corners", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 2}}, {0.5f, 0, 0.5f}, false},
        {"no corners", {}, {0, 0, 0}, false},
        {"inside the slant at the back", trapezoid, {3.5f, 0, 3.5f}, true},
        {"outside the slant at the front", trapezoid, {3, 0, 1}, false},
    };
    // Both controllers carry this test as a static function, and every case is put to both so that
    // they cannot drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(SceneMgr::IsInRectArea(c.rect, c.p), c.inside) << c.what;
        EXPECT_EQ(MainSceneMgr::IsInRectArea(c.rect, c.p), c.inside) << c.what;
    }
}

TEST_F(SceneCameraTest, ScriptsAskTheAreaTestWithTables) {
    StartHost();
    SceneMgr::Instance();
    // A Lua table arrives as the list of corners. Three corners give a plain false and not a
    // script error.
    EXPECT_EQ(Lua("local V = Vector3.New; local m = SceneMgr.Instance; "
                  "local sq = {V(0,0,0), V(1,0,0), V(0,0,1), V(1,0,1)}; "
                  "return tostring(m:IsInRectArea(sq, V(0.5,0,0.5))) .. ' ' .. "
                  "tostring(m:IsInRectArea({V(0,0,0), V(1,0,0), V(0,0,1)}, V(0.2,0,0.2)))"),
              "true false");
}

// SetInitPos shifts the box by the distance between the old and the new home. From (0, 0, 0) to
// (5, 10, 0) the x limits -1 and 1 become 4 and 6. The limits named y belong to the camera's z, so
// the 10 in height leaves them at -2 and 2.
TEST_F(SceneCameraTest, ScriptsSetTheSceneCameraUpFocusAndFollow) {
    StartHost();
    SceneObject* hero = SceneObject::Create("hero");
    // The hero's local x and y become the camera's x and z while the height stays, so (3, 2, 0)
    // puts the camera at (3, 10, 2). Focusing is not held to the box: x ends at 3 although the
    // limits are 4 and 6.
    hero->GetTransform()->SetLocalPosition({3, 2, 0});
    // Made before the scripts hand it a camera: home is (0, 0, 0) until SetInitPos.
    EXPECT_EQ(Lua(R"(
        local m = SceneMgr.Instance
        m.CameraTran = SceneObject.Find("Main Camera").transform
        m.xMin, m.xMax, m.yMin, m.yMax = -1, 1, -2, 2
        m.SpeedSwipe = 50
        m:SetInitPos(Vector3.New(5, 10, 0))
        m.focusTarget = SceneObject.Find("hero").transform
        m:removeDrag()
        return m.xMin .. " " .. m.xMax .. " " .. m.yMin .. " " .. m.yMax .. " " .. m.SpeedSwipe
    )"),
              "4 6 -2 2 50");
    // Twelve frames are 0.2 s, the length of the focus glide. isFollow turns true only when it is
    // over.
    Eng().RunFrames(12);
    EXPECT_EQ(Lua("return tostring(SceneMgr.Instance.isFollow)"), "true");
    EXPECT_TRUE(Near(CameraAt(), {3, 10, 2}, 1e-4f)) << Shown(CameraAt());
    // The pcall turns the script error into values, so one string shows both that the assignment
    // failed and that the message names the member.
    for (const char* member : {"TargetTran", "BackPos", "isFollow"}) {
        EXPECT_EQ(Lua(std::string("local ok, err = pcall(function() SceneMgr.Instance.") + member +
                      " = nil end); return tostring(ok) .. ' ' .. tostring(string.find(err, '" + member + "') ~= nil)"),
                  "false true")
            << member << " is read-only";
    }
    // The multi-touch switch of the input.
    EXPECT_EQ(
        Lua("Input.multiTouchEnabled = false; return tostring(Input.multiTouchEnabled) .. ' ' .. Input.touchCount"),
        "false 0");
    EXPECT_FALSE(Input::MultiTouchEnabled());
}

// With k = 0.1 a drag of 30 pixels moves the target 3 units the opposite way. A drag of (-100,
// -100) asks for (10, 10) and is cut to (5, 3), each axis against its own limits.
TEST_F(SceneCameraTest, SceneDragsGlideToATargetClampedToTheBox) {
    struct Case {
        Vector2 drag;  // pixels; k = 100 / 1000 screen pixels
        Vector3 arrive;
    } cases[] = {
        {{30, 0}, {-3, 10, 0}},                              // right: toward -x
        {{-20, 0}, {2, 10, 0}},     {{0, 20}, {0, 10, -2}},  // up: toward -z
        {{200, 0}, {-5, 10, 0}},                             // clamped to xMin
        {{-200, 0}, {5, 10, 0}},                             // clamped to xMax
        {{-100, -100}, {5, 10, 3}},                          // both clamped
    };
    SceneMgr* mgr = Place<SceneMgr>([](SceneMgr& m) { m.xMin = -5, m.xMax = 5, m.yMin = -3, m.yMax = 3; });
    for (const Case& c : cases) {
        // Put back for every case, because a drag is measured from where the camera stands.
        camera_->GetTransform()->SetPosition({0, 10, 0});
        Drag(c.drag);
        Eng().RunFrames(120);
        // The tolerance leaves room for a glide that ends a hundredth short of its target.
        EXPECT_TRUE(Near(CameraAt(), c.arrive, 0.011f))
            << Shown(CameraAt()) << " for drag " << c.drag.x << "," << c.drag.y;
        EXPECT_EQ(mgr->CurPos, Vector3(0, 0, 0)) << "arrived";
    }
}

TEST_F(SceneCameraTest, SceneTwoFingersHomeAndMovedBounds) {
    SceneMgr* mgr = Place<SceneMgr>([](SceneMgr& m) { m.xMin = -5, m.xMax = 5, m.yMin = -3, m.yMax = 3; });
    // SceneMgr took its home from the camera's position when it was placed, without being told.
    EXPECT_EQ(mgr->BackPos, Vector3(0, 10, 0));

    engine::Gesture two;
    two.touchCount = 2;
    two.deltaPosition = {50, 50};
    // Handed over directly, so the finger count is the one thing that can stop the drag.
    mgr->On_Swipe(two);
    Eng().RunFrames(30);
    EXPECT_EQ(CameraAt(), Vector3(0, 10, 0)) << "a two-finger drag moves nothing";

    // A new home 5 to the right moves both x bounds with it; the box keeps its size.
    mgr->SetInitPos({5, 10, 0});
    EXPECT_EQ(mgr->BackPos, Vector3(5, 10, 0));
    // Home moved from x = 0 to x = 5, so -5 and 5 become 0 and 10. Its z did not change, and
    // neither do the y limits.
    EXPECT_FLOAT_EQ(mgr->xMin, 0);
    EXPECT_FLOAT_EQ(mgr->xMax, 10);
    EXPECT_FLOAT_EQ(mgr->yMin, -3);
    EXPECT_FLOAT_EQ(mgr->yMax, 3);

    // Enabling sends the camera home; with no home it stays where it is.
    camera_->GetTransform()->SetPosition({1, 10, 1});
    // Switching off and on again runs the enabling step, which puts the camera at home at once,
    // without a glide.
    mgr->Owner()->SetActive(false);
    mgr->Owner()->SetActive(true);
    EXPECT_EQ(CameraAt(), Vector3(5, 10, 0));
    // A zero vector means that no home is set, so the origin itself cannot serve as one.
    mgr->BackPos = {};
    camera_->GetTransform()->SetPosition({1, 10, 1});
    mgr->ResetCamaraPos();
    EXPECT_EQ(CameraAt(), Vector3(1, 10, 1));
}

TEST_F(SceneCameraTest, SceneFocusGlidesOntoTheTargetFollowsItAndDragsComeBack) {
    SceneObject* hero = SceneObject::Create("hero");
    hero->GetTransform()->SetLocalPosition({2, 3, 0});  // the focus target's y is the camera's z
    // The limits are wide enough that no move in this test is cut by them.
    SceneMgr* mgr = Place<SceneMgr>([&](SceneMgr& m) {
        m.xMin = -50, m.xMax = 50, m.yMin = -50, m.yMax = 50;
        m.focusTarget = hero->GetTransform();
    });
    mgr->removeDrag();
    EXPECT_FALSE(mgr->isFollow) << "following starts once the glide is over";
    Eng().RunFrames(12);  // 0.2 s
    EXPECT_TRUE(mgr->isFollow);
    EXPECT_TRUE(Near(CameraAt(), {2, 10, 3}, 1e-4f)) << Shown(CameraAt());

    hero->GetTransform()->SetLocalPosition({-4, 1, 0});
    // Had it counted, this drag would have asked for 10 units to the left. The camera is found
    // exactly over the hero's new place instead, and CurPos shows that no target was set.
    Drag({100, 0});  // drags are off
    EXPECT_TRUE(Near(CameraAt(), {-4, 10, 1}, 1e-4f)) << Shown(CameraAt());
    EXPECT_EQ(mgr->CurPos, Vector3(0, 0, 0));

    // Drags and following exclude each other: allowing drags again ends the following, so the next
    // drag starts at x = -4 and arrives at -14.
    mgr->addDrag();
    EXPECT_FALSE(mgr->isFollow);
    Drag({100, 0});
    Eng().RunFrames(120);
    EXPECT_TRUE(Near(CameraAt(), {-14, 10, 1}, 0.011f)) << Shown(CameraAt());

    // Switched off in the middle of the focus glide: the tween is gone, no following later.
    mgr->removeDrag();
    // No frame runs between starting the glide and switching off, so the tween has not finished.
    // Were it still alive, the twelve frames below would complete it and turn isFollow on.
    mgr->Owner()->SetActive(false);
    Eng().RunFrames(12);
    EXPECT_FALSE(mgr->isFollow);
    EXPECT_FALSE(mgr->tw);
}

TEST_F(SceneCameraTest, TapsOnObjectsReachTheScriptsAndTapsOnNothingDoNot) {
    Script("Lua/FrameWork/Game.lua", R"(
        heard = {}
        GameMgr = { EventBrocast = function(e, name) heard[#heard + 1] = e .. ":" .. name end }
        MainMenu = { IntoMain = { OpenSystem = function(name) heard[#heard + 1] = "open:" .. name end } }
        function Main() end
    )");
    StartHost();
    // An orthographic camera over a 1 x 1 sprite in the middle of the screen.
    cam_->orthographic = true;
    // The fixture's camera stands above the origin. Here it moves back along z to face the sprite.
    camera_->GetTransform()->SetPosition({0, 0, -10});
    SceneObject* shop = SceneObject::Create("Shop");
    auto* r = shop->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Covering(std::make_shared<engine::Texture2D>(
        100, 100, std::vector<engine::Color32>(100 * 100, engine::Color32{255, 255, 255, 255})));
    Place<SceneMgr>([](SceneMgr&) {});
    Place<MainSceneMgr>([](MainSceneMgr&) {});
    Tap(kCentre);
    // Far from the sprite, this tap must add nothing to the list, and TargetTran still holds the
    // shop afterwards.
    Tap({20, 20});
    EXPECT_EQ(Lua("return table.concat(heard, '|')"), "click_scene_obj:Shop|open:Shop");
    EXPECT_EQ(SceneMgr::Instance()->TargetTran.Get(), shop->GetTransform());
}

// The main scene's area: the square x, z in -10..10 at the camera's height.
std::vector<Vector3> MainArea() { return {{-10, 10, -10}, {10, 10, -10}, {-10, 10, 10}, {10, 10, 10}}; }

// A target outside the area is not simply cut off. From x = 8 a drag of -50 asks for x = 13, so
// the sideways part is refused, the old x offset of 1 stays, and half the distance goes along z as
// -2.5. From z = -9 that slide would reach -11.5, also outside, so the old offset stays whole. If
// the drag's own forward part fits, as from -9 to -7, it is used in place of the slide.
TEST_F(SceneCameraTest, MainDragsStayInsideTheAreaOrSlideAlongItsBorder) {
    struct Case {
        const char* what;
        Vector3 camera;
        Vector3 gapBefore;
        Vector2 drag;  // pixels; k = 100 / 1000
        Vector3 gapAfter;
    } cases[] = {
        {"inside both ways", {0, 10, 0}, {7, 0, 7}, {-50, -30}, {5, 0, 3}},
        {"sideways out, slides along z", {8, 10, 0}, {1, 0, 0}, {-50, 0}, {1, 0, -2.5f}},
        {"sideways and its slide out: the last offset stays", {8, 10, -9}, {1, 0, 0}, {-50, 0}, {1, 0, 0}},
        {"forward out only", {0, 10, 9}, {0, 0, 0}, {0, -50}, {0, 0, 0}},
        {"sideways out, forward in", {8, 10, -9}, {1, 0, 0}, {-50, -20}, {1, 0, 2}},
    };
    MainSceneMgr* mgr = Place<MainSceneMgr>([](MainSceneMgr& m) {
        m.CameraRect = MainArea();
        m.SpeedSwipe = 100;
    });
    for (const Case& c : cases) {
        camera_->GetTransform()->SetPosition(c.camera);
        // The handler falls back on the offset left by the drag before, so each case sets its own.
        // No frames run here, and the camera stays where the case put it.
        mgr->GapVec = c.gapBefore;
        engine::Gesture g;
        g.touchCount = 1;
        g.deltaPosition = c.drag;
        mgr->On_Swipe(g);
        EXPECT_TRUE(Near(mgr->GapVec, c.gapAfter, 1e-5f)) << c.what << ": " << Shown(mgr->GapVec);
        // The target is the camera's position plus the offset, also when the drag was refused and
        // the offset is an old one.
        EXPECT_TRUE(Near(mgr->CurPos, c.camera + c.gapAfter, 1e-5f)) << c.what;
    }
    engine::Gesture two;
    two.touchCount = 2;
    two.deltaPosition = {-50, 0};
    // Cleared, because the cases above leave a target behind that would hide the result.
    mgr->CurPos = {};
    mgr->On_Swipe(two);
    EXPECT_EQ(mgr->CurPos, Vector3(0, 0, 0)) << "a two-finger drag moves nothing";
}

TEST_F(SceneCameraTest, MainGlideSpringsBackInsideUnlessFreePanIsOn) {
    MainSceneMgr* mgr = Place<MainSceneMgr>([](MainSceneMgr& m) {
        m.CameraRect = MainArea();
        m.SpeedSwipe = 100;
    });
    // Without this frame there is no home yet: MainSceneMgr takes it in Start and not on being
    // enabled.
    Eng().Frame();  // Start: home is where the camera is
    EXPECT_EQ(mgr->BackPos, Vector3(0, 10, 0));

    Drag({-40, 20});  // through the recogniser: to (4, 10, -2)
    Eng().RunFrames(120);
    EXPECT_TRUE(Near(CameraAt(), {4, 10, -2}, 0.002f)) << Shown(CameraAt());

    camera_->GetTransform()->SetPosition({9, 10, 0});
    // Written directly, because a drag would refuse a target at x = 16, beyond the border at 10.
    // Only the glide's own check is left to bring the camera back.
    mgr->CurPos = {16, 10, 0};
    Eng().RunFrames(200);
    EXPECT_TRUE(MainSceneMgr::IsInRectArea(MainArea(), CameraAt())) << Shown(CameraAt());
    EXPECT_EQ(mgr->CurPos, Vector3(0, 0, 0)) << "settled";

    // With free pan on, the same target is reached although it lies outside the area.
    mgr->IsOpenDray = true;
    mgr->CurPos = {16, 10, 0};
    Eng().RunFrames(200);
    EXPECT_TRUE(Near(CameraAt(), {16, 10, 0}, 0.002f)) << Shown(CameraAt());
}

// A pinch of 300 pixels over 1/60 s, doubled, is 10 degrees, taken off when the fingers part: 60
// becomes 50. From 35 a pinch of 600 would give 15 and stops at 30, and from 75 one of -600 would
// give 95 and stops at 80.
TEST_F(SceneCameraTest, PinchesZoomWithinThirtyToEightyDegrees) {
    struct Case {
        float fov;
        float pinch;  // pixels the fingers moved apart (negative: together)
        float after;  // fov - pinch * (1/60 s) * 2
    } cases[] = {
        {60, 300, 50}, {60, -300, 70}, {35, 600, 30}, {75, -600, 80}, {30, 1, 30}, {80, -1, 80}, {60, 0, 60},
    };
    MainSceneMgr* mgr = Place<MainSceneMgr>([](MainSceneMgr& m) { m.CameraRect = MainArea(); });
    // The zoom depends on the frame time, so a frame runs before the handler is called directly.
    Eng().Frame();
    for (const Case& c : cases) {
        cam_->fieldOfView = c.fov;
        engine::Gesture g;
        g.kind = engine::GestureKind::Pinch;
        g.touchCount = 2;
        g.deltaPinch = c.pinch;
        mgr->On_Pinch(g);
        EXPECT_NEAR(cam_->fieldOfView, c.after, 1e-3f) << c.fov << " pinched " << c.pinch;
    }

    // With the mouse: the pinch key held while dragging spreads a mirrored second finger.
    cam_->fieldOfView = 60;
    // The key is down before the pointer, so the gesture is a pinch from its first frame.
    Input::PressKey(engine::KeyCode::LeftAlt);
    Input::PressPointer(kCentre);
    Eng().Frame();
    // The pointer goes 150 to the right and its mirror image 150 to the left, which parts them by
    // 300 and zooms by 10 degrees.
    Input::MovePointer(kCentre + Vector2{150, 0});  // spread 300 px
    Eng().Frame();
    EXPECT_NEAR(cam_->fieldOfView, 50, 1e-3f);
    EXPECT_EQ(CameraAt(), Vector3(0, 10, 0)) << "a pinch is no drag";
    // Closing the same 300 pixels adds the 10 degrees back.
    Input::MovePointer(kCentre);  // together again
    Eng().Frame();
    EXPECT_NEAR(cam_->fieldOfView, 60, 1e-3f);
    Input::ReleasePointer();
    Input::ReleaseKey(engine::KeyCode::LeftAlt);
    Eng().Frame();

    // Switched off, it hears no more gestures.
    mgr->Owner()->SetActive(false);
    Input::PressKey(engine::KeyCode::LeftAlt);
    Input::PressPointer(kCentre);
    Eng().Frame();
    Input::MovePointer(kCentre + Vector2{150, 0});
    Eng().Frame();
    // The same movement gave 50 while the controller was on.
    EXPECT_NEAR(cam_->fieldOfView, 60, 1e-3f);
}

}  // namespace
