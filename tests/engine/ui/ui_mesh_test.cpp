// Layout and meshes of the UI graphics, read at the vertices, and what DrawUi puts into the
// frame's draw list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/transform.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_render.h"
#include "support/engine_fixture.h"
#include "support/ui_place.h"

namespace {

using engine::Rect;
using engine::SceneObject;
using engine::Vector2;

void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

// Every quad of a mesh as its local rectangle and texture rectangle (u, v of the top-left
// corner, then of the bottom-right).
struct Quad {
    Rect rect;
    float u0, v0, u1, v1;
};
// The rectangle is rebuilt from three corners: left and top from the first, right from the second,
// bottom from the fourth. Since y grows upward, the height is top minus bottom. This reads four
// vertices to a quad, so it does not suit the six-vertex triangle lists that mesh modifiers leave.
std::vector<Quad> Quads(const engine::VertexHelper& vh) {
    std::vector<Quad> out;
    const auto& v = vh.Vertices();
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        // Corners: top-left, top-right, bottom-right, bottom-left.
        out.push_back({{v[i].position.x, v[i + 3].position.y, v[i + 1].position.x - v[i].position.x,
                        v[i].position.y - v[i + 3].position.y},
                       v[i].uv0.x,
                       v[i].uv0.y,
                       v[i + 2].uv0.x,
                       v[i + 2].uv0.y});
    }
    return out;
}

void ExpectQuad(const Quad& q, const Rect& rect, float u0, float v0, float u1, float v1) {
    ExpectRect(q.rect, rect);
    EXPECT_NEAR(q.u0, u0, 1e-4f);
    EXPECT_NEAR(q.v0, v0, 1e-4f);
    EXPECT_NEAR(q.u1, u1, 1e-4f);
    EXPECT_NEAR(q.v1, v1, 1e-4f);
}

class UiMeshTest : public testsupport::CanvasTest {
protected:
    // A child of `parent` placed at `r` from the parent's bottom-left corner.
    // A 100 x 50 texture with a 40 x 20 sprite at pixel (10, 5), border (4, 2, 6, 3) optional.
    static std::shared_ptr<engine::Sprite> MakeSprite(engine::SpriteBorder border = {}) {
        // The pixel list is empty because these tests read only coordinates, never colours from
        // the texture.
        auto texture = std::make_shared<engine::Texture2D>(100, 50, std::vector<engine::Color32>{});
        engine::SpriteDescription d;
        // On the 100 x 50 texture this gives u from 10/100 to 50/100 and v from 5/50 to 25/50, so
        // 0.1 to 0.5 both ways. v counts from the top, which is why the expected quads have the
        // smaller v at their upper edge.
        d.rect = Rect{10, 5, 40, 20};
        // The order is left, bottom, right, top, as the corner pieces of the sliced image show: 4
        // x 2 at the bottom left, 6 x 3 at the top right.
        d.border = border;
        std::string error;
        auto sprite = engine::Sprite::Make(texture, d, error);
        // An ASSERT would not compile here, since it returns from the function without a value. On
        // failure the test goes on with a null sprite and the error text is in the log.
        EXPECT_TRUE(sprite) << error;
        return sprite;
    }

};

TEST_F(UiMeshTest, RectTransformsHangOnTheirAnchorsAroundTheirPivot) {
    // Parent: 200 x 100 at canvas (100, 50); the child's canvas rectangle for each setting.
    SceneObject* parent = Place(SceneObject::Create("parent", canvasObject), {100, 50, 200, 100});
    auto* child = SceneObject::Create("child", parent)->AddComponent<engine::RectTransform>();
    // The size is the anchors' span plus sizeDelta, and the pivot is placed at the anchor point
    // plus the position. Top-right case: the parent's corner is (300, 150), so a 30 x 20 child
    // with its pivot there starts at (270, 130). Margin case: 200 - 20 by 100 - 10 gives 180 x 90
    // around the centre (200, 100). Bottom strip: no extra width, height 0 + 16, and its lower
    // edge at 50 + 4.
    const struct {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Rect canvasRect;
    } cases[] = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 10}, {0, 0}, {190, 95, 20, 10}},
        {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 10}, {5, -5}, {195, 90, 20, 10}},
        {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {30, 20}, {0, 0}, {270, 130, 30, 20}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {110, 55, 180, 90}},
        {"stretched across, fixed height at the bottom",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 16},
         {0, 4},
         {100, 54, 200, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets all five values, so none depends on what the one before left.
        child->anchorMin = c.anchorMin;
        child->anchorMax = c.anchorMax;
        child->pivot = c.pivot;
        child->sizeDelta = c.sizeDelta;
        child->anchoredPosition = c.position;
        ExpectRect(child->CanvasRect(), c.canvasRect);
    }
    // The Transform's scale scales around the pivot, children with it.
    child->anchorMin = child->anchorMax = child->pivot = {0.5f, 0.5f};
    child->sizeDelta = {20, 10};
    child->anchoredPosition = {0, 0};
    // Place left the parent's pivot at its bottom-left corner, so that corner stays at (100, 50)
    // while the size doubles.
    parent->GetTransform()->SetLocalScale({2, 2, 1});
    ExpectRect(parent->GetComponent<engine::RectTransform>()->CanvasRect(), {100, 50, 400, 200});
    // The parent's centre is now at (100 + 200, 50 + 100) = (300, 150). The child doubles to 40 x
    // 20 around it and so starts at (280, 140).
    ExpectRect(child->CanvasRect(), {280, 140, 40, 20});
}

TEST_F(UiMeshTest, TheScalerFollowsWidthHeightOrBoth) {
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {200, 400};
    // Against the 200 x 400 reference, a 400 x 200 screen has a width ratio of 2 and a height
    // ratio of 0.5. Midway, their logarithms 1 and -1 average to 0, which gives a factor of 1,
    // where a plain mean would give 1.25.
    const struct {
        Vector2 screen;
        float match, factor;
    } cases[] = {
        {{400, 200}, 0, 2},        // width doubled
        {{400, 200}, 1, 0.5f},     // height halved
        {{400, 200}, 0.5f, 1},     // log-space midway
        {{100, 200}, 0.5f, 0.5f},  // both halved
    };
    for (const auto& c : cases) {
        engine::Canvas::SetScreenSize(c.screen);
        scaler->matchWidthOrHeight = c.match;
        // No frame runs between the change and this check, so the factor has to follow the new
        // screen size and match value at once.
        EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
        EXPECT_NEAR(canvas->Size().x, c.screen.x / c.factor, 1e-3f);
    }
    // Nonsense never gives a zero or negative canvas.
    scaler->referenceResolution = {0, -5};
    EXPECT_GT(canvas->ScaleFactor(), 0);
    engine::Canvas::SetScreenSize({0, 0});
    // A zero screen size is ignored, so the size of the last case in the table, 100 x 200, is
    // still in force.
    EXPECT_EQ(engine::Canvas::ScreenSize(), (Vector2{100, 200}));
}

TEST_F(UiMeshTest, ASimpleImageDrawsItsSpriteOverItsRectangle) {
    auto* image = Place(SceneObject::Create("image", canvasObject), {0, 0, 80, 60})->AddComponent<engine::Image>();
    image->SetSprite(MakeSprite());
    image->SetColor({1, 0, 0, 0.5f});
    engine::VertexHelper vh;
    image->BuildMesh(vh);
    const auto quads = Quads(vh);
    ASSERT_EQ(quads.size(), 1u);
    // Without a border the whole sprite, 0.1 to 0.5 both ways, is stretched over the 80 x 60
    // rectangle, whatever its own proportions.
    ExpectQuad(quads[0], {0, 0, 80, 60}, 0.1f, 0.1f, 0.5f, 0.5f);
    // An alpha of 0.5 is 127.5 out of 255 and is rounded up to 128.
    EXPECT_EQ(vh.Vertices()[0].color, (engine::Color32{255, 0, 0, 128}));
    // Both triangles share the diagonal from corner 0 to corner 2, so four vertices are enough for
    // the quad.
    EXPECT_EQ(vh.Indices(), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(UiMeshTest, ASlicedImageKeepsItsBorderAndStretchesTheRest) {
    SceneObject* o = Place(SceneObject::Create("panel", canvasObject), {0, 0, 100, 50});
    auto* image = o->AddComponent<engine::Image>();
    image->SetType(engine::Image::Type::Sliced);
    image->SetSprite(MakeSprite({4, 2, 6, 3}));
    engine::VertexHelper vh;
    image->BuildMesh(vh);
    auto quads = Quads(vh);
    ASSERT_EQ(quads.size(), 9u);
    // Rows from the bottom: bottom-left corner, bottom edge, ..., top-right corner.
    ExpectQuad(quads[0], {0, 0, 4, 2}, 0.10f, 0.46f, 0.14f, 0.50f);
    // The centre takes what the borders leave: 100 - 4 - 6 = 90 by 50 - 2 - 3 = 45. In the texture
    // it runs from u (10 + 4)/100 to (50 - 6)/100 and from v (5 + 3)/50 to (25 - 2)/50. The top
    // border of 3 comes first there because v counts downward.
    ExpectQuad(quads[4], {4, 2, 90, 45}, 0.14f, 0.16f, 0.44f, 0.46f);
    // The last piece keeps its 6 x 3 size in the top-right corner, and its 3 border pixels span
    // 3/50 = 0.06 of v.
    ExpectQuad(quads[8], {94, 47, 6, 3}, 0.44f, 0.10f, 0.50f, 0.16f);

    // Without a centre, eight pieces; too small for the border, it shrinks in proportion.
    image->SetFillCenter(false);
    // The side borders need 4 + 6 = 10 units and get 5, so both are halved to 2 and 3 and meet.
    // The height still has room, so the bottom border keeps its 2 units.
    o->GetComponent<engine::RectTransform>()->sizeDelta = {5, 50};
    image->BuildMesh(vh);
    quads = Quads(vh);
    // Two columns of three rows remain. The count also shows that BuildMesh replaces the nine
    // quads already in the helper instead of adding to them.
    ASSERT_EQ(quads.size(), 6u) << "the middle column is gone when the sides meet";
    ExpectRect(quads[0].rect, {0, 0, 2, 2});
    ExpectRect(quads[1].rect, {2, 0, 3, 2});

    // No border: drawn as a simple image.
    image->SetSprite(MakeSprite());
    image->BuildMesh(vh);
    // The centre is still switched off here, yet the one quad is drawn: that setting matters only
    // for a sprite with a border.
    EXPECT_EQ(Quads(vh).size(), 1u);
}

TEST_F(UiMeshTest, AFilledImageDrawsTheFilledPartFromItsOrigin) {
    auto* image = Place(SceneObject::Create("bar", canvasObject), {0, 0, 80, 40})->AddComponent<engine::Image>();
    image->SetType(engine::Image::Type::Filled);
    image->SetSprite(MakeSprite());
    using M = engine::Image::FillMethod;
    // The fill crops the sprite and does not squeeze it, so rectangle and texture shrink by the
    // same share. A quarter of 80 is 20 units, and a quarter of the 0.4 span in u is 0.1. From the
    // left this keeps u 0.1 to 0.2, from the right 0.4 to 0.5. Filling from the bottom keeps the
    // larger v values, 0.3 to 0.5, since v counts from the top.
    const struct {
        const char* name;
        M method;
        int origin;
        float amount;
        Rect rect;
        float u0, v0, u1, v1;
    } cases[] = {
        {"from the left", M::Horizontal, 0, 0.25f, {0, 0, 20, 40}, 0.1f, 0.1f, 0.2f, 0.5f},
        {"from the right", M::Horizontal, 1, 0.25f, {60, 0, 20, 40}, 0.4f, 0.1f, 0.5f, 0.5f},
        {"from the bottom", M::Vertical, 0, 0.5f, {0, 0, 80, 20}, 0.1f, 0.3f, 0.5f, 0.5f},
        {"from the top", M::Vertical, 1, 0.5f, {0, 20, 80, 20}, 0.1f, 0.1f, 0.5f, 0.3f},
        {"full", M::Horizontal, 0, 1, {0, 0, 80, 40}, 0.1f, 0.1f, 0.5f, 0.5f},
    };
    engine::VertexHelper vh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        image->BuildMesh(vh);
        const auto quads = Quads(vh);
        ASSERT_EQ(quads.size(), 1u);
        ExpectQuad(quads[0], c.rect, c.u0, c.v0, c.u1, c.v1);
    }
    // At zero the mesh must be empty, not hold a quad of no width, and the quad of the last case
    // must be gone from the helper.
    image->SetFillAmount(0);
    image->BuildMesh(vh);
    EXPECT_EQ(vh.CurrentVertCount(), 0) << "nothing filled, nothing drawn";
}

TEST_F(UiMeshTest, ARawImageShowsItsUvRectCountedFromTheBottom) {
    auto* raw = Place(SceneObject::Create("bg", canvasObject), {0, 0, 50, 50})->AddComponent<engine::RawImage>();
    // The rectangle covers the lowest quarter of the texture, y 0 to 0.25 from the bottom. Counted
    // from the top, as in the vertices, that is v from 1 - 0.25 = 0.75 to 1. u has the same
    // direction in both and runs from 0.25 to 0.25 + 0.5.
    raw->SetUvRect({0.25f, 0, 0.5f, 0.25f});
    engine::VertexHelper vh;
    raw->BuildMesh(vh);
    const auto quads = Quads(vh);
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], {0, 0, 50, 50}, 0.25f, 0.75f, 0.75f, 1.0f);
}

// Moves every vertex right by `dx`; the second one records the x it found first.
struct Shift : engine::MeshModifier {
    float dx = 0;
    float seen = 0;
    void ModifyMesh(engine::VertexHelper& vh) override {
        // The stream holds three vertices per triangle with none shared, so a quad arrives as six.
        // Writing it back replaces the mesh with that list, and the next modifier reads the moved
        // vertices.
        std::vector<engine::UIVertex> stream;
        vh.GetUIVertexStream(stream);
        // This is read before the shift, so it shows only the work of earlier modifiers. An empty
        // mesh records -1.
        seen = stream.empty() ? -1 : stream[0].position.x;
        for (auto& v : stream) v.position.x += dx;
        vh.SetUIVertexTriangleStream(stream);
    }
};

TEST_F(UiMeshTest, MeshModifiersRunInOrderOverTheTriangleList) {
    SceneObject* o = Place(SceneObject::Create("image", canvasObject), {0, 0, 10, 10});
    auto* image = o->AddComponent<engine::Image>();
    auto* first = o->AddComponent<Shift>();
    first->dx = 5;
    auto* off = o->AddComponent<Shift>();
    // The large shift would show at once in the expected x values if a disabled modifier were run.
    off->dx = 1000;
    off->SetEnabled(false);
    auto* second = o->AddComponent<Shift>();
    second->dx = 1;
    engine::VertexHelper vh;
    image->BuildMesh(vh);
    EXPECT_FLOAT_EQ(second->seen, 5) << "the second sees the first one's work";
    ASSERT_EQ(vh.CurrentVertCount(), 6) << "a triangle list of one quad";
    // Each x is the image's edge, 0 or 10, plus 5 from the first modifier and 1 from the second.
    const float xs[] = {6, 16, 16, 16, 6, 6};  // top-left, top-right, bottom-right, bottom-right, bottom-left, top-left
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(vh.Vertices()[static_cast<std::size_t>(i)].position.x, xs[i]) << i;
    // The six vertices have indices 0 to 5, so 6 is the first one out of range.
    EXPECT_FALSE(vh.AddTriangle(0, 1, 6)) << "an index past the vertices is refused";
}

TEST_F(UiMeshTest, QuadIndicesNameTheLastQuadsWhereverTheyStart) {
    struct Case {
        int before;  // quads already in the mesh, with their indices
        int added;   // quads appended, then indexed with AddQuadIndices
    };
    // Growing and shrinking meshes from empty, and quads after others.
    const Case cases[] = {{0, 1}, {0, 3}, {0, 2}, {2, 1}, {1, 3}};
    for (const Case& c : cases) {
        engine::VertexHelper vh;
        // The first `before` quads are indexed one by one as they are added. The rest get only
        // vertices here, and the single call after the loop has to index them all.
        for (int q = 0; q < c.before + c.added; ++q) {
            for (int k = 0; k < 4; ++k) vh.AddVert(engine::UIVertex::Simple());
            if (q < c.before) vh.AddQuadIndices(1);
        }
        // The count refers to the quads at the end of the vertex list. For 2 before and 1 added
        // there are 12 vertices, and this call must append 8, 9, 10, 10, 11, 8.
        vh.AddQuadIndices(c.added);
        std::vector<std::uint32_t> want;
        for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(c.before + c.added); ++q) {
            for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) want.push_back(q * 4 + k);
        }
        EXPECT_EQ(vh.Indices(), want) << c.before << " quads, then " << c.added;
        // One quad more than the mesh holds would start before the first vertex. The whole call is
        // refused, with no indices added for the quads that do exist.
        vh.AddQuadIndices(c.before + c.added + 1);
        EXPECT_EQ(vh.Indices(), want) << "more quads than vertices are refused";
    }
}

TEST_F(UiMeshTest, DrawUiAddsCanvasesInSortingOrderAndClipsToMasks) {
    // Screen 400 x 200 at scale 2: canvas units are 2 pixels; y turns downward in the list.
    canvas->scaleFactor = 2;
    canvas->sortingOrder = 3;
    SceneObject* masked = Place(SceneObject::Create("masked", canvasObject), {10, 10, 50, 20});
    masked->AddComponent<engine::RectMask2D>();
    // The image is 100 units wide inside a mask of 50, so part of it lies outside and the clip
    // rectangle matters.
    auto* inner = Place(SceneObject::Create("inner", masked), {0, 0, 100, 10})->AddComponent<engine::Image>();
    inner->SetColor({0, 1, 0, 1});
    auto* hidden = Place(SceneObject::Create("hidden", canvasObject), {0, 0, 10, 10})->AddComponent<engine::Image>();
    // A fully transparent image must add nothing; its quad would raise the front command's index
    // count from 6 to 12.
    hidden->SetAlpha(0);
    SceneObject* lowObject = SceneObject::Create("low");
    // This canvas is created after the other one but sorts below it, 1 against 3, so creation
    // order cannot give the expected result.
    lowObject->AddComponent<engine::Canvas>()->sortingOrder = 1;
    auto* low = Place(SceneObject::Create("back", lowObject), {0, 0, 400, 200})->AddComponent<engine::Image>();
    low->SetColor({0, 0, 1, 1});

    engine::DrawList list;
    engine::DrawUi(Eng(), list, {400, 200});
    ASSERT_EQ(list.Commands().size(), 2u);
    const auto& back = list.Commands()[0];
    EXPECT_FALSE(back.clipped);
    // A command names a range of indices, not of vertices, so its first vertex is found through
    // the index list.
    EXPECT_EQ(list.Vertices()[list.Indices()[back.firstIndex]].color, (engine::Color32{0, 0, 255, 255}))
        << "the lower canvas first";
    const auto& front = list.Commands()[1];
    ASSERT_TRUE(front.clipped);
    // The mask's canvas rectangle (10, 10, 50, 20) doubles to (20, 20, 100, 40) in pixels. Its top
    // edge is 60 above the bottom of the screen, which is 140 from the top.
    ExpectRect(front.clip, {20, 200 - 60, 100, 40});
    // The inner image's top-left corner: canvas (10, 20) -> pixels (20, 200 - 40).
    const engine::DrawVertex& tl = list.Vertices()[list.Indices()[front.firstIndex]];
    EXPECT_FLOAT_EQ(tl.x, 20);
    EXPECT_FLOAT_EQ(tl.y, 160);
    EXPECT_EQ(tl.color, (engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(front.indexCount, 6u) << "the transparent image is not drawn";
}

TEST_F(UiMeshTest, CanvasesOfOneOrderDrawInHierarchyOrderWhileTheyAreEnabled) {
    const engine::Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    Place(SceneObject::Create("red", canvasObject), {0, 0, 10, 10})
        ->AddComponent<engine::Image>()
        ->SetColor({1, 0, 0, 1});
    SceneObject* other = SceneObject::Create("other");
    auto* otherCanvas = other->AddComponent<engine::Canvas>();
    Place(SceneObject::Create("blue", other), {0, 0, 10, 10})->AddComponent<engine::Image>()->SetColor({0, 0, 1, 1});
    // The first canvas is enabled again after the second: the hierarchy decides, not that.
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<engine::Color32> drawn;  // each image's colour, in drawing order
    };
    // The changes add up: each case starts from the state the one before left, so their order
    // matters. The disabled-canvas case starts with blue first among the roots. The last case
    // enables it again, and red then draws last only because its canvas has order 5 against the
    // other's default.
    const Case cases[] = {
        {"both, in hierarchy order", [] {}, {red, blue}},
        {"the second's object inactive", [&] { other->SetActive(false); }, {red}},
        {"active again, moved first among the roots",
         [&] {
             other->SetActive(true);
             other->GetTransform()->SetAsFirstSibling();
         },
         {blue, red}},
        {"the second canvas disabled", [&] { otherCanvas->SetEnabled(false); }, {red}},
        {"a higher sorting order draws last whatever the hierarchy",
         [&] {
             otherCanvas->SetEnabled(true);
             canvas->sortingOrder = 5;
         },
         {blue, red}},
    };
    for (const Case& c : cases) {
        c.change();
        engine::DrawList list;
        engine::DrawUi(Eng(), list, {400, 200});
        std::vector<engine::Color32> drawn;
        // Each image here is a single quad of four vertices in one colour, so the first vertex of
        // every four stands for one image.
        for (std::size_t v = 0; v < list.Vertices().size(); v += 4) drawn.push_back(list.Vertices()[v].color);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
}

}  // namespace
