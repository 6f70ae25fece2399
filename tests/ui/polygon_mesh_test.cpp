// Polygon graphics and the sprite polygon, read at the vertices.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/ui/image.h"
#include "engine/ui/vertex_helper.h"
#include "ui/polygon_image.h"
#include "ui/ui_polygon.h"
#include "ui_fixture.h"

namespace {

using engine::Vector2;
using engine::VertexHelper;

// The corners come from sines and cosines, which miss zero slightly at 90 degrees, hence the
// tolerance on x and y. Depth is expected to be exactly zero.
void ExpectAt(const engine::UIVertex& v, Vector2 p, const char* what) {
    EXPECT_NEAR(v.position.x, p.x, 1e-3f) << what;
    EXPECT_NEAR(v.position.y, p.y, 1e-3f) << what;
    EXPECT_EQ(v.position.z, 0.0f) << what;
}

class PolygonTest : public uitest::UiTest {};

// Builds the mesh directly, without a canvas frame, and checks each quad's four vertices against a
// hand-worked list of corners.
TEST_F(PolygonTest, PolygonCornersFollowSidesFactorsRotationAndRingMode) {
    // Pivot x 0.5 and size 40 make radius 20 × factor; the radius is negated.
    struct Case {
        const char* name;
        int sides;
        std::vector<float> factors;
        float rotation;
        bool fill;
        std::vector<Vector2> outer;  // p1 of each quad, i = 0..sides
    };
    const float r = 20;
    // Corner i lies at rotation + i × 360 / sides. For the square, i = 1 is 90 degrees, and the
    // negated radius puts it at (0, -20). The factor list holds sides + 1 entries, but the closing
    // corner repeats the first: the 9 in the third case would otherwise put it at x = -180. In the
    // last case two factors for four sides are ignored, and each counts as 1.
    const Case cases[] = {
        {"square", 4, {1, 1, 1, 1, 1}, 0, true, {{-r, 0}, {0, -r}, {r, 0}, {0, r}, {-r, 0}}},
        {"turned 90", 4, {1, 1, 1, 1, 1}, 90, true, {{0, -r}, {r, 0}, {0, r}, {-r, 0}, {0, -r}}},
        {"factors", 4, {1, 0.5f, 1, 0.5f, 9}, 0, true, {{-r, 0}, {0, -r / 2}, {r, 0}, {0, r / 2}, {-r, 0}}},
        {"wrong length is regular", 4, {2, 2}, 0, true, {{-r, 0}, {0, -r}, {r, 0}, {0, r}, {-r, 0}}},
    };
    for (const Case& c : cases) {
        auto* o = Make(c.name, {0, 0, 100, 100}, nullptr, {0.5f, 0.5f});
        auto* p = o->AddComponent<UIUtil::UIPolygon>();
        p->size = 40;
        p->fill = c.fill;
        p->DrawPolygon(c.sides, c.factors, c.rotation);
        p->SetColor({1, 0, 0, 1});
        VertexHelper vh;
        p->BuildMesh(vh);
        // One quad more than there are sides: the square gives 5 quads and 20 vertices. The first
        // quad starts at the centre and so has no area. This check has to stop the test, because
        // the loop below indexes up to the last vertex.
        ASSERT_EQ(vh.CurrentVertCount(), 4 * (c.sides + 1)) << c.name;
        for (int i = 0; i <= c.sides; ++i) {
            const auto& v = vh.Vertices();
            ExpectAt(v[static_cast<std::size_t>(4 * i + 1)], c.outer[static_cast<std::size_t>(i)], c.name);
            // p0 is the previous corner (the centre for the first quad), p2 = p3 = the centre.
            ExpectAt(v[static_cast<std::size_t>(4 * i)], i == 0 ? Vector2{} : c.outer[static_cast<std::size_t>(i - 1)],
                     c.name);
            ExpectAt(v[static_cast<std::size_t>(4 * i + 2)], {}, c.name);
            ExpectAt(v[static_cast<std::size_t>(4 * i + 3)], {}, c.name);
            EXPECT_EQ(v[static_cast<std::size_t>(4 * i)].color, (engine::Color32{255, 0, 0, 255})) << c.name;
        }
        EXPECT_EQ(vh.CurrentIndexCount(), 6 * (c.sides + 1)) << c.name;
    }
}

// Reads the second quad, vertices 4 to 7, because it is the first whose starting corner is a real
// corner of the outline.
TEST_F(PolygonTest, RingEdgesAreBandsThicknessCloserToTheCentreAndSizeZeroIsEmpty) {
    auto* o = Make("ring", {0, 0, 100, 100}, nullptr, {0.5f, 0.5f});
    auto* p = o->AddComponent<UIUtil::UIPolygon>();
    p->size = 40;
    p->fill = false;
    p->thickness = 5;
    p->DrawPolygon(4);
    VertexHelper vh;
    p->BuildMesh(vh);
    const auto& v = vh.Vertices();
    // Quad 1: outer from (-20, 0) to (0, -20); inner (5 - 20 = -15) at (0, -15) and (-15, 0).
    ExpectAt(v[4], {-20, 0}, "p0");
    ExpectAt(v[5], {0, -20}, "p1");
    ExpectAt(v[6], {0, -15}, "p2");
    ExpectAt(v[7], {-15, 0}, "p3");
    // The engine's texture rows run down: (0, 1) counted from the bottom is the top-left.
    EXPECT_EQ(v[4].uv0, (Vector2{0, 0}));
    EXPECT_EQ(v[5].uv0, (Vector2{1, 0}));
    EXPECT_EQ(v[6].uv0, (Vector2{1, 1}));
    EXPECT_EQ(v[7].uv0, (Vector2{0, 1}));

    // Filling is turned back on because a ring's inner radius is thickness minus outer radius: at
    // size 0 that would be 5 - 0, leaving the inner corners 5 units from the centre.
    p->size = 0;
    p->fill = true;
    // The helper still holds the ring's vertices. The loop passes only if BuildMesh replaces them
    // instead of adding to them.
    p->BuildMesh(vh);
    for (const auto& x : vh.Vertices()) ExpectAt(x, {}, "size 0");
}

TEST_F(PolygonTest, RawImageCircleMapsTheTextureOverItsBoundsAndSegmentsZeroDrawsNothing) {
    auto* o = Make("circle", {0, 0, 80, 40}, nullptr, {0.5f, 0.5f});
    auto* c = o->AddComponent<UIUtil::UIRawImgPolygon>();
    c->SetSegments(4);
    VertexHelper vh;
    c->BuildMesh(vh);
    ASSERT_EQ(vh.CurrentVertCount(), 4 * 5);
    const auto& v = vh.Vertices();
    // outer = -(0.5 × 80) = -40: angle 0 at (-40, 0), angle 90° at (0, -40).
    ExpectAt(v[1], {-40, 0}, "first");
    ExpectAt(v[5], {0, -40}, "second");
    // The mapping is u = 0.5 + x / 80 and v = 0.5 - y / 40, from the rectangle's width and height.
    // The second corner (0, -40) lies 20 units below the 40-high rectangle, so v is 0.5 + 1 = 1.5.
    EXPECT_NEAR(v[1].uv0.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v[1].uv0.y, 0.5f, 1e-4f);
    EXPECT_NEAR(v[5].uv0.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v[5].uv0.y, 1.5f, 1e-4f);  // the texture stretches by height, not by the circle
    EXPECT_EQ(v[2].uv0, (Vector2{0.5f, 0.5f}));

    // The helper held 20 vertices from the build above, so a count of zero also shows that they
    // were cleared.
    c->SetSegments(0);
    c->BuildMesh(vh);
    EXPECT_EQ(vh.CurrentVertCount(), 0);
}

// Makes a 40 × 20 sprite cut from a 100 × 50 texture at (10, 5). The points are relative to the
// sprite's own rectangle, and only the triangle list varies between callers.
std::shared_ptr<engine::Sprite> MeshSprite(std::vector<std::uint16_t> triangles) {
    auto texture = std::make_shared<engine::Texture2D>(100, 50, std::vector<engine::Color32>{});
    engine::SpriteDescription d;
    d.rect = engine::Rect{10, 5, 40, 20};
    d.mesh = engine::SpriteMesh{{{0, 0}, {40, 0}, {20, 20}, {0, 20}}, std::move(triangles)};
    std::string error;
    return engine::Sprite::Make(texture, d, error);
}

TEST_F(PolygonTest, SpritePolygonReplacesTheRectangleOnlyWhereItShould) {
    auto* o = Make("image", {0, 0, 80, 40}, nullptr, {0.5f, 0.5f});
    auto* image = o->AddComponent<engine::Image>();
    o->AddComponent<PolygonImage>();
    image->SetSprite(MeshSprite({0, 1, 2, 0, 2, 3, 1, 2, 3}));
    image->SetColor({0, 1, 0, 1});
    VertexHelper vh;
    image->BuildMesh(vh);
    ASSERT_EQ(vh.CurrentVertCount(), 4);
    EXPECT_EQ(vh.CurrentIndexCount(), 9);
    const auto& v = vh.Vertices();
    // Points from the sprite rectangle's top-left go over the image rectangle (-40..40, -20..20).
    ExpectAt(v[0], {-40, 20}, "top-left");
    ExpectAt(v[1], {40, 20}, "top-right");
    // Point (20, 20) is halfway across and at the foot of the 40 × 20 sprite, so x = -40 + 80 / 2
    // = 0 and y = 20 - 40 = -20.
    ExpectAt(v[2], {0, -20}, "bottom-middle");
    EXPECT_NEAR(v[1].uv0.x, 0.5f, 1e-4f);  // texture pixel 50 of 100
    EXPECT_NEAR(v[1].uv0.y, 0.1f, 1e-4f);  // pixel row 5 of 50
    // The sprite starts at row 5 and this point is 20 rows down: 25 / 50 = 0.5.
    EXPECT_NEAR(v[2].uv0.y, 0.5f, 1e-4f);
    EXPECT_EQ(v[2].color, (engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(v[2].normal, (engine::Vector3{}));

    struct Left {
        const char* name;
        std::function<void()> setUp;
    };
    // These run in order on one image. The filled case keeps the three-triangle sprite set by the
    // sliced case before it.
    const Left unchanged[] = {
        {"a plain two-triangle mesh",
         [&] {
             image->SetSprite(MeshSprite({0, 1, 2, 0, 2, 3}));
         }},
        {"a sliced image",
         [&] {
             // The nine-index sprite goes back in first, so a count of 6 must come from the
             // image's own quad and not from the sprite's mesh.
             image->SetSprite(MeshSprite({0, 1, 2, 0, 2, 3, 1, 2, 3}));
             image->SetType(engine::Image::Type::Sliced);
         }},
        {"a filled image", [&] { image->SetType(engine::Image::Type::Filled); }},
    };
    for (const Left& c : unchanged) {
        c.setUp();
        image->BuildMesh(vh);
        EXPECT_EQ(vh.CurrentIndexCount(), 6) << c.name;
    }
}

}  // namespace
