// Scroll views on the simulated clock: drags through the event system, nested views handing
// cross drags to their page, inertia, elastic edges and clamping.
#include <cmath>

#include "engine/core/time.h"
#include "engine/luabind/lua_state.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "ui/scroll_rect_plus.h"
#include "ui_fixture.h"
#include "util/game_object_util.h"

namespace {

using engine::Input;
using engine::RectTransform;
using engine::SceneObject;
using engine::ScrollRect;
using engine::Vector2;

// A rectangle hanging from its parent's top-left corner.
RectTransform* TopLeft(SceneObject* o, Vector2 at, Vector2 size) {
    auto* rt = o->GetComponent<RectTransform>();
    if (!rt) rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return rt;
}

void Hittable(SceneObject* o) { o->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0.05f}); }

// A 400 x 300 page scrolling vertically over 900 units, holding at y 100..200 a row that
// scrolls horizontally over 1200 units.
class ScrollViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject::Create("events")->AddComponent<engine::EventSystem>();
        page = Make("page", {0, 0, 400, 300});
        Hittable(page);
        pageContent = TopLeft(SceneObject::Create("pageContent", page), {0, 0}, {400, 900});
        pageView = page->AddComponent<ScrollRect>();
        pageView->content = pageContent;
        pageView->horizontal = false;
        pageView->inertia = false;

        SceneObject* row = SceneObject::Create("row", pageContent->Owner());
        TopLeft(row, {0, -100}, {400, 100});
        Hittable(row);
        rowContent = TopLeft(SceneObject::Create("rowContent", row), {0, 0}, {1200, 100});
        rowView = row->AddComponent<ScrollRectPlus>();
        rowView->content = rowContent;
        rowView->vertical = false;
        rowView->inertia = false;
    }
    // Presses at `from`, moves by each step in turn (a frame each), releases.
    void Drag(Vector2 from, std::initializer_list<Vector2> steps) {
        Input::PressPointer(from);
        Eng().Frame();
        Vector2 at = from;
        for (Vector2 s : steps) {
            at += s;
            Input::MovePointer(at);
            Eng().Frame();
        }
        Input::ReleasePointer();
        Eng().Frame();
    }

    SceneObject* page = nullptr;
    RectTransform* pageContent = nullptr;
    ScrollRect* pageView = nullptr;
    RectTransform* rowContent = nullptr;
    ScrollRectPlus* rowView = nullptr;
};

TEST_F(ScrollViewTest, CrossDragsOnTheRowScrollThePageAndAlongDragsStayWithTheRow) {
    struct Case {
        const char* name;
        Vector2 from;
        std::vector<Vector2> steps;
        Vector2 pageMoved, rowMoved;
    };
    const Case cases[] = {
        // Screen y 150 is inside the row (page top 300, row 100..200 below it).
        {"vertical swipe on the row", {100, 150}, {{0, 20}, {0, 20}, {0, 20}}, {0, 60}, {0, 0}},
        {"horizontal swipe on the row", {300, 150}, {{-20, 0}, {-20, 0}, {-20, 0}}, {0, 0}, {-60, 0}},
        {"a horizontal start that turns stays with the row",
         {300, 150},
         {{-20, 0}, {0, 30}, {0, 30}},
         {0, 0},
         {-20, 0}},
        {"a diagonal start (equal) stays with the row", {300, 150}, {{-15, 15}, {-15, 0}}, {0, 0}, {-30, 0}},
        {"a swipe on the page itself", {100, 250}, {{0, 20}, {0, 20}}, {0, 40}, {0, 0}},
    };
    for (const Case& c : cases) {
        pageContent->anchoredPosition = {};
        rowContent->anchoredPosition = {};
        Input::PressPointer(c.from);
        Eng().Frame();
        Vector2 at = c.from;
        for (Vector2 s : c.steps) {
            at += s;
            Input::MovePointer(at);
            Eng().Frame();
        }
        EXPECT_EQ(rowView->routeToParent, c.pageMoved != Vector2{} && c.from.y < 200) << c.name;
        Input::ReleasePointer();
        Eng().Frame();
        EXPECT_FALSE(rowView->routeToParent) << c.name;
        EXPECT_NEAR(pageContent->anchoredPosition.y, c.pageMoved.y, 1e-3f) << c.name;
        EXPECT_NEAR(rowContent->anchoredPosition.x, c.rowMoved.x, 1e-3f) << c.name;
        EXPECT_EQ(rowContent->anchoredPosition.y, 0) << c.name;
    }
}

TEST_F(ScrollViewTest, InertiaCarriesOnAndSlowsByTheDecelerationRate) {
    pageView->inertia = true;
    pageView->movementType = ScrollRect::MovementType::Unrestricted;
    pageView->SetVelocity({0, 600});
    Eng().Frame();
    const float dt = 1.0f / 60;
    const float v1 = 600 * std::pow(0.135f, dt);
    EXPECT_NEAR(pageView->Velocity().y, v1, 1e-2f);
    EXPECT_NEAR(pageContent->anchoredPosition.y, v1 * dt, 1e-3f);
    Eng().RunFrames(600);
    EXPECT_EQ(pageView->Velocity(), (Vector2{}));  // stopped once below one unit a second
    const float rest = pageContent->anchoredPosition.y;
    // The whole glide: the sum of v × rate^(k dt) × dt, less the tail below one unit a second.
    const float q = std::pow(0.135f, dt);
    EXPECT_NEAR(rest, 600 * dt * q / (1 - q), 1.0f);
    Eng().RunFrames(10);
    EXPECT_EQ(pageContent->anchoredPosition.y, rest);
}

TEST_F(ScrollViewTest, ElasticEdgesResistThePullAndSpringBackClampedOnesHold) {
    // Pull the page down past its top edge by 120 pixels.
    Drag({100, 250}, {{0, -40}, {0, -40}, {0, -40}});
    // Released: it springs back to its edge within a few elasticity times, without overshoot.
    float last = pageContent->anchoredPosition.y;
    EXPECT_LT(last, 0);
    for (int i = 0; i < 120; ++i) {
        Eng().Frame();
        const float y = pageContent->anchoredPosition.y;
        EXPECT_GE(y, last - 1e-4f);
        EXPECT_LE(y, 1e-4f);
        last = y;
    }
    EXPECT_NEAR(pageContent->anchoredPosition.y, 0, 1e-3f);

    // While held, the pull follows less and less: 120 pixels pull RubberDelta(120, 300).
    Input::PressPointer({100, 250});
    Eng().Frame();
    for (int i = 1; i <= 3; ++i) {
        Input::MovePointer({100, 250 - 40.0f * static_cast<float>(i)});
        Eng().Frame();
    }
    EXPECT_NEAR(pageContent->anchoredPosition.y, -ScrollRect::RubberDelta(120, 300), 0.5f);
    EXPECT_GT(pageContent->anchoredPosition.y, -120 + 50);
    Input::ReleasePointer();
    Eng().RunFrames(120);

    pageView->movementType = ScrollRect::MovementType::Clamped;
    Drag({100, 250}, {{0, -40}, {0, -40}});
    EXPECT_NEAR(pageContent->anchoredPosition.y, 0, 1e-3f);
    Drag({100, 50}, {{0, 300}, {0, 300}, {0, 300}});
    EXPECT_NEAR(pageContent->anchoredPosition.y, 600, 1e-3f);  // 900 - 300: the bottom edge
    EXPECT_NEAR(pageView->VerticalNormalizedPosition(), 0, 1e-4f);
    pageView->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(pageContent->anchoredPosition.y, 0, 1e-3f);
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
    Input::MovePointer({100, 250});
    Input::Scroll({0, -30});
    Eng().Frame();
    EXPECT_NEAR(pageContent->anchoredPosition.y, 30, 1e-3f);
}

TEST_F(ScrollViewTest, ReSetScrollViewSendsEveryViewBelowTheParentToItsStartFromScripts) {
    engine::lua::LuaState lua;
    lua.BindAll();
    lua.SetGlobal("canvas", canvasObject);
    lua.SetGlobal("page", page);
    const auto scrolledAway = [&] {
        pageView->SetVerticalNormalizedPosition(0);
        rowView->SetHorizontalNormalizedPosition(0);
        ASSERT_NEAR(pageContent->anchoredPosition.y, 600, 1e-3f);
        ASSERT_NEAR(rowContent->anchoredPosition.x, 0, 1e-3f);
    };
    struct Case {
        const char* call;
        float pageY, rowX;  // content positions after the call
    };
    const Case cases[] = {
        {"GameObjectUtil.ReSetScrollView(canvas, 1)", 0, 0},       // both views: only the page scrolls vertically
        {"GameObjectUtil.ReSetScrollView(canvas, 2)", 600, -800},  // the hidden row to its right end
        {"GameObjectUtil.ReSetScrollView(canvas, 3)", 600, 0},
        {"GameObjectUtil.ReSetScrollView(canvas, 0)", 600, 0},
        // The parent's own view is not among its descendants.
        {"GameObjectUtil.ReSetScrollView(page, 1)", 600, 0},
        {"GameObjectUtil.ReSetScrollView(page, 2)", 600, -800},
        {"GameObjectUtil.ReSetScrollView(nil, 1)", 600, 0},
    };
    rowView->Owner()->SetActive(false);
    for (const Case& c : cases) {
        scrolledAway();
        lua.DoString(c.call);
        EXPECT_NEAR(pageContent->anchoredPosition.y, c.pageY, 1e-3f) << c.call;
        EXPECT_NEAR(rowContent->anchoredPosition.x, c.rowX, 1e-3f) << c.call;
    }
    EXPECT_NEAR(pageView->VerticalNormalizedPosition(), 0, 1e-4f);
    GameObjectUtil::ReSetScrollView(canvasObject, 1);
    EXPECT_NEAR(pageView->VerticalNormalizedPosition(), 1, 1e-4f);
}

}  // namespace
