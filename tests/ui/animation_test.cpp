// Frame animations with script events, sorting by height, attack turns of the skeletal figure
// and path flights, on the simulated clock.
#include <memory>
#include <vector>

#include "engine/asset/prefab.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/transform.h"
#include "engine/luabind/lua_fixture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/path_tween.h"
#include "ui/path_fly.h"
#include "ui/skeleton_figure.h"
#include "ui/slice_animation.h"
#include "ui/turn_anim_mono.h"

namespace {

using engine::SceneObject;

class AnimationTest : public testsupport::LuaTest {
protected:
    // The sprites share one blank 4 by 4 texture, so the tests tell them apart by pointer and not
    // by their pixels.
    std::vector<std::shared_ptr<engine::Sprite>> Sprites(int n) {
        auto texture = std::make_shared<engine::Texture2D>(4, 4, std::vector<engine::Color32>{});
        std::vector<std::shared_ptr<engine::Sprite>> out;
        for (int i = 0; i < n; ++i) out.push_back(engine::Sprite::Covering(texture));
        return out;
    }
    // Turns a Lua expression into a function handle by way of the global f. The handle is made
    // while the value is still on top of the stack, and the pop afterwards leaves the stack as it
    // was found. Each call overwrites f, so only the returned handle should be kept.
    engine::lua::LuaFunction Function(const char* code) {
        lua_.DoString(std::string("f = ") + code);
        lua_State* L = lua_.L();
        lua_getglobal(L, "f");
        engine::lua::LuaFunction f(L, -1);
        lua_pop(L, 1);
        return f;
    }
};

TEST_F(AnimationTest, AnEventFiresAtItsFrameOnceOrOnEveryRun) {
    for (bool loopEvent : {false, true}) {
        SceneObject* o = SceneObject::Create("bird");
        auto* renderer = o->AddComponent<engine::SpriteRenderer>();
        auto* anim = o->AddComponent<SliceAnimation>();
        const auto sprites = Sprites(4);
        anim->AnimationEditor.push_back({"fly", "", true, 0.1f, sprites, std::nullopt});
        lua_.DoString("calls = {}");
        // The event index counts from zero, so 2 means the third sprite. The callback records the
        // global frame, which the loop below sets just before each engine frame.
        anim->SetAnimationEven("fly", loopEvent, 2, Function("function() calls[#calls + 1] = frame end"));
        lua_.DoString("frame = 0");
        std::vector<int> shown;
        // Frame 1 shows the first sprite and each sprite lasts 6 frames, so the third appears at
        // frame 13. A run takes 24 frames, which puts the next call at 37 and the one after at 61,
        // just past the end; a looping event therefore counts exactly two.
        for (int frame = 1; frame <= 60; ++frame) {  // 1 s: two and a half runs of 0.4 s
            lua_.DoString("frame = " + std::to_string(frame));
            Eng().Frame();
            int index = -1;
            for (int i = 0; i < 4; ++i) {
                if (renderer->GetSprite() == sprites[static_cast<std::size_t>(i)]) index = i;
            }
            shown.push_back(index);
        }
        EXPECT_EQ(shown[0], 0);
        EXPECT_EQ(Eval<double>("return #calls"), loopEvent ? 2 : 1) << loopEvent;
        if (loopEvent) EXPECT_EQ(Eval<double>("return calls[2]"), 13 + 24);  // a run later
        // The first call comes as the third sprite shows (after 0.2 s).
        EXPECT_EQ(Eval<double>("return calls[1]"), 13) << loopEvent;
        // The first pass's bird is destroyed and given a frame to go before the next pass makes
        // its own.
        engine::Destroy(o);
        Eng().Frame();
    }
}

TEST_F(AnimationTest, ChainingToAMissingNameRestartsOnceAndAFailingEventEndsTheRun) {
    SceneObject* o = SceneObject::Create("door");
    auto* renderer = o->AddComponent<engine::SpriteRenderer>();
    auto* anim = o->AddComponent<SliceAnimation>();
    const auto sprites = Sprites(2);
    anim->AnimationEditor.push_back({"open", "nothing", true, 0.1f, sprites, std::nullopt});
    // Two sprites of 0.1 s make a run of 12 frames, so frame 13 is the first of the restart. The
    // name to chain to matches no entry, and that clears Loop on the entry itself.
    Eng().RunFrames(13);  // run 1 and the restart begin
    EXPECT_FALSE(anim->AnimationEditor[0].Loop);
    // The second run needs only 12 of these frames; the rest would show another run if one were
    // started.
    Eng().RunFrames(30);
    EXPECT_EQ(renderer->GetSprite(), sprites[1]);  // ended on its last sprite, no more runs
    EXPECT_EQ(anim->GetPlayAnimationName(), "open");

    anim->AnimationEditor.push_back({"shut", "", true, 0.1f, Sprites(3), std::nullopt});
    anim->SetAnimationEven("shut", true, 0, Function("function() error('broken') end"));
    anim->PlayAnimationName("shut");
    EXPECT_EQ(anim->GetPlayAnimationName(), "shut");
    Eng().RunFrames(20);
    EXPECT_GE(log_.Count(engine::LogType::Exception, "broken"), 2);  // each run ends at once and loops
    // Selecting a name this way changes the reported name, but the renderer keeps the sprite it
    // had through the next 20 frames.
    anim->PlayAnimationNamePass("open");
    const auto before = renderer->GetSprite();
    Eng().RunFrames(20);
    EXPECT_EQ(renderer->GetSprite(), before);
    EXPECT_EQ(anim->GetPlayAnimationName(), "open");
    anim->PlayAnimationName("missing");  // restarts the current one
    // The sprite is checked with no frame run in between: the restart puts the first sprite up
    // within the call.
    EXPECT_EQ(renderer->GetSprite(), sprites[0]);
}

TEST_F(AnimationTest, SortingOrderFollowsHeight) {
    // The order is 640 minus the height, so lower objects get a higher order. For 10.7 the result
    // 629.3 loses its fraction after the subtraction; cutting the height to 10 first would give
    // 630.
    EXPECT_EQ(SliceAnimation::SortingOrderFor(100), 540);
    EXPECT_EQ(SliceAnimation::SortingOrderFor(-100), 740);
    EXPECT_EQ(SliceAnimation::SortingOrderFor(0), 640);
    EXPECT_EQ(SliceAnimation::SortingOrderFor(10.7f), 629);
    SceneObject* o = SceneObject::Create("fish");
    auto* renderer = o->AddComponent<engine::SpriteRenderer>();
    auto* anim = o->AddComponent<SliceAnimation>();
    // With update set, the component applies the same rule to its own object: a height of -100
    // gives 640 + 100 = 740.
    anim->rendering.update = true;
    o->GetTransform()->SetLocalPosition({0, -100, 0});
    Eng().RunFrames(35);
    EXPECT_EQ(renderer->sortingOrder, 740);
}

TEST_F(AnimationTest, AnAttackPlaysOnceThenTheFigureRuns) {
    SceneObject* o = SceneObject::Create("hero");
    auto* figure = o->AddComponent<SkeletonFigure>();
    auto* turn = o->AddComponent<TurnAnimMono>();
    Eng().Frame();
    turn->TurnAnim(2);
    EXPECT_EQ(figure->CurrentName(0), "attack2");
    EXPECT_FALSE(turn->eff);
    Eng().RunFrames(30);  // 0.5 s of 0.6
    EXPECT_EQ(figure->CurrentName(0), "attack2");
    // This makes 40 frames since the attack began, past the 36 that 0.6 s take, so the figure has
    // gone over to its looping run.
    Eng().RunFrames(10);
    EXPECT_EQ(figure->CurrentName(0), "run");
    EXPECT_TRUE(figure->GetCurrent(0)->loop);
    lua_.DoString("SceneObject.Find('hero'):GetComponent('TurnAnimMono'):TurnAnim(1)");
    EXPECT_EQ(figure->CurrentName(0), "attack1");

    // With an effect template for attack 3: made under the parent, gone DelTime later, and
    // replaced by the next attack's.
    std::vector<engine::ContentIssue> issues;
    // The slots count from zero while attacks count from one, so slot 2 serves attack 3. Attack 2
    // above had no template and left eff empty.
    turn->EffectPrefab[2] = engine::Prefab::Read(R"({"name": "slash"})", issues);
    SceneObject* parent = SceneObject::Create("effects");
    turn->EffectParent = parent->GetTransform();
    turn->DelTime = 0.5f;
    turn->TurnAnim(3);
    ASSERT_TRUE(turn->eff);
    EXPECT_EQ(turn->eff->Parent(), parent);
    // DelTime of 0.5 s is 30 frames; two more leave room for the removal. Afterwards eff reads as
    // empty and the parent has no child left.
    Eng().RunFrames(32);
    EXPECT_FALSE(turn->eff);
    EXPECT_EQ(parent->ChildCount(), 0u);
    turn->TurnAnim(3);
    // Kept only as an address to compare with. The next attack comes before this effect's time is
    // up, so a count of one child below shows that the old effect was removed and not just
    // forgotten.
    SceneObject* first = turn->eff.Get();
    turn->TurnAnim(3);
    Eng().Frame();
    EXPECT_NE(turn->eff.Get(), first);
    EXPECT_EQ(parent->ChildCount(), 1u);
}

TEST_F(AnimationTest, PathFlightsEndAtTheLastWaypointFacingAlongThePath) {
    SceneObject* parent = SceneObject::Create("sky");
    // The waypoints are world positions while the checks read local ones, so the last waypoint at
    // x 130 ends at local x 130 - 100 = 30.
    parent->GetTransform()->SetPosition({100, 0, 0});
    SceneObject* o = SceneObject::Create("sword", parent);
    SceneObject::Create("blade", o)->GetTransform()->SetLocalPosition({5, 5, 0});
    auto* path = o->AddComponent<engine::TweenPath>();
    path->wayPoints = {{110, 10, 0}, {120, 0, 0}, {130, 0, 0}};
    o->AddComponent<SwordFly>();
    Eng().Frame();
    // One frame is enough for the flight to take over the path: the path component is gone and the
    // child's offset of (5, 5) has been set to zero.
    EXPECT_EQ(o->GetComponent<engine::TweenPath>(), nullptr);
    EXPECT_EQ(o->GetTransform()->GetChild(0)->LocalPosition(), (engine::Vector3{0, 0, 0}));
    Eng().RunFrames(60);
    const engine::Vector3 mid = o->GetTransform()->LocalPosition();
    // After about one second the sword must be on its way, so the bounds are wide and exclude both
    // the start at 0 and the end at 30.
    EXPECT_GT(mid.x, 5);
    EXPECT_LT(mid.x, 25);
    Eng().RunFrames(70);
    const engine::Vector3 end = o->GetTransform()->LocalPosition();
    EXPECT_NEAR(end.x, 30, 1e-3f);
    EXPECT_NEAR(end.y, 0, 1e-3f);
    EXPECT_NEAR(o->GetTransform()->LocalEulerAngles().z, 0, 3.0f);  // along the last, straight span

    // The three points lie on one line, so the curve is that line: its length is 20 and a quarter
    // of the way is x 5.
    engine::PathCurve curve({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, engine::PathType::CatmullRom, 10);
    EXPECT_NEAR(curve.Length(), 20, 1e-3f);
    EXPECT_NEAR(curve.At(0.25f).x, 5, 1e-2f);  // even speed along the curve
}

}  // namespace
