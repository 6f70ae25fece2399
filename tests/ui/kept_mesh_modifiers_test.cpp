// Kept meshes of the UI components: every setting of a polygon graphic or a mesh pass
// (gradients, underline, vertical text, sprite polygons) shows in the next frame's vertices as
// a fresh build gives them, and a frame that changed nothing builds nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/kept_mesh.h"
#include "ui/gradient.h"
#include "ui/polygon_image.h"
#include "ui/ui_polygon.h"
#include "ui/underline.h"
#include "ui/virtical_text.h"
#include "ui_fixture.h"

namespace {

// One step of a test: the label shown on failure, the edit, and the graphic that must be rebuilt
// because of it. Steps share the same objects and nothing is undone between them, so each starts
// from the state left by those before it.
struct Case {
    const char* name;
    std::function<void()> change;
    const engine::Graphic* rebuilt;  // the graphic the change rebuilds, or none
};

class KeptMeshModifiersTest : public uitest::UiTest {
protected:
    // Runs the cases one frame each: the kept meshes are the fresh ones, and only the graphic
    // named is built again.
    void Run(const std::vector<Case>& cases, const std::vector<const engine::Graphic*>& graphics) {
        // Builds the starting meshes before any counting. Without this frame the first step, which
        // changes nothing, would count those first builds and fail.
        Frame();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The counts are read before the change, so a build made inside a setter would be
            // counted together with the one made by the frame.
            std::vector<std::uint64_t> before;
            for (const auto* g : graphics) before.push_back(g->MeshBuildCount());
            c.change();
            Frame();
            for (std::size_t i = 0; i < graphics.size(); ++i) {
                // A null rebuilt matches no entry, so every listed graphic must then stay at zero
                // builds. A named graphic must build exactly once, even when the step writes two
                // fields. It also has to be in the graphics list, or its build goes unchecked.
                EXPECT_EQ(graphics[i]->MeshBuildCount() - before[i], graphics[i] == c.rebuilt ? 1u : 0u)
                    << "graphic " << i;
            }
        }
    }
    // Draws the canvas both ways and compares the results. The fresh frame must not add to
    // MeshBuildCount, or the steps that change nothing could not come out at zero.
    void Frame() { testsupport::ExpectSameFrame(testsupport::KeptFrame(*canvas), testsupport::FreshFrame(*canvas)); }
};

// Most of these steps write public fields directly, one of them an element inside a vector, so no
// setter announces the change. The stale mesh has to be found from the values themselves.
TEST_F(KeptMeshModifiersTest, PolygonGraphicsFollowTheirShape) {
    auto* polygon = Make("polygon", {50, 50, 100, 100}, nullptr, {0.5f, 0.5f})->AddComponent<UIUtil::UIPolygon>();
    polygon->size = 100;
    polygon->DrawPolygon(5);
    auto* circle =
        Make("circle", {200, 50, 80, 80}, nullptr, {0.5f, 0.5f})->AddComponent<UIUtil::UIRawImgPolygon>();
    // The order matters. The corner step needs the distances that DrawPolygon has filled in, and
    // thickness comes after the ring step because a filled polygon has its inner corners at the
    // centre, with no band to widen.
    Run(
        {
            {"nothing", [] {}, nullptr},
            {"sides", [&] { polygon->DrawPolygon(6); }, polygon},
            {"one corner's distance", [&] { polygon->VerticesDistances[2] = 0.5f; }, polygon},
            {"rotation", [&] { polygon->rotation = 30; }, polygon},
            {"ring", [&] { polygon->fill = false; }, polygon},
            {"thickness", [&] { polygon->thickness = 12; }, polygon},
            {"size", [&] { polygon->size = 60; }, polygon},
            {"pivot", [&] { polygon->GetComponent<engine::RectTransform>()->pivot = {0.25f, 0.5f}; }, polygon},
            {"segments", [&] { circle->SetSegments(12); }, circle},
            {"circle colour", [&] { circle->SetColor({1, 0, 0, 1}); }, circle},
            {"nothing again", [] {}, nullptr},
        },
        {polygon, circle});
}

// The gradients and the sprite polygon are components beside an Image and alter that image's mesh.
// The graphic expected to rebuild is therefore the image, although the changed field belongs to
// its neighbour.
TEST_F(KeptMeshModifiersTest, GradientsAndSpritePolygonsFollowTheirSettings) {
    engine::SceneObject* a = Make("a", {0, 0, 100, 60});
    auto* image = a->AddComponent<engine::Image>();
    auto* gradient = a->AddComponent<UIUtil::Gradient>();
    engine::SceneObject* b = Make("b", {120, 0, 100, 60});
    auto* other = b->AddComponent<engine::Image>();
    auto* custom = b->AddComponent<UIUtil::CustomGradient>();
    // A sprite with a three-triangle polygon.
    auto texture = std::make_shared<engine::Texture2D>(100, 50, std::vector<engine::Color32>{});
    engine::SpriteDescription d;
    d.rect = engine::Rect{10, 5, 40, 20};
    // Nine indices make three triangles over four corners. Two triangles would not do, since a
    // plain two-triangle mesh leaves the image's ordinary rectangle in place.
    d.mesh = engine::SpriteMesh{{{0, 0}, {40, 0}, {20, 20}, {0, 20}}, {0, 1, 2, 0, 2, 3, 1, 2, 3}};
    std::string error;
    std::shared_ptr<engine::Sprite> polygonSprite = engine::Sprite::Make(texture, d, error);
    ASSERT_TRUE(polygonSprite) << error;
    engine::SceneObject* c = Make("c", {240, 0, 80, 40});
    auto* sprite = c->AddComponent<engine::Image>();
    c->AddComponent<PolygonImage>();
    // The custom gradient is switched off only after both its colours have been tried, as a
    // disabled one would no longer show them. Slicing likewise follows the polygon sprite, so that
    // there is a polygon to leave out.
    Run(
        {
            {"nothing", [] {}, nullptr},
            {"top colour", [&] { gradient->topColor = {1, 0, 0, 1}; }, image},
            {"bottom colour", [&] { gradient->bottomColor = {0, 0, 1, 1}; }, image},
            {"custom top colour", [&] { custom->topColor = {0, 1, 0, 1}; }, other},
            {"custom bottom colour", [&] { custom->bottomColor = {1, 1, 0, 1}; }, other},
            {"custom gradient off", [&] { custom->SetEnabled(false); }, other},
            {"a polygon sprite", [&] { sprite->SetSprite(polygonSprite); }, sprite},
            {"the image sliced: the polygon is left out",
             [&] { sprite->SetType(engine::Image::Type::Sliced); },
             sprite},
            {"nothing again", [] {}, nullptr},
        },
        {image, other, sprite});
}

TEST_F(KeptMeshModifiersTest, TextPassesFollowTheirSettings) {
    // Glyph meshes need a real font. The skip leaves the test before any text is created.
    if (!engine::Font::Default()) GTEST_SKIP() << "no font on this machine";
    engine::SceneObject* a = Make("underlined", {0, 150, 300, 100}, nullptr, {0.5f, 0.5f});
    auto* text = a->AddComponent<engine::Text>();
    text->fontSize = 20;
    text->SetText("one line\nand another");
    auto* underline = a->AddComponent<UIUtil::Underline>();
    underline->useUnderline = true;
    engine::SceneObject* b = Make("vertical", {0, 0, 200, 140}, nullptr, {0.5f, 0.5f});
    auto* columns = b->AddComponent<engine::Text>();
    columns->fontSize = 20;
    columns->SetText("ab\ncd");
    auto* vertical = b->AddComponent<VirticalText>();
    Run(
        {
            {"nothing", [] {}, nullptr},
            {"underline colour", [&] { underline->lineColor = {1, 0, 0, 1}; }, text},
            {"underline offset", [&] { underline->lineOffset = 3; }, text},
            {"word spacing", [&] {
                 // The switch and its value are set in one step, and the two writes must still
                 // cost a single rebuild.
                 underline->useAlign = true;
                 underline->wordSpace = 4;
             }, text},
            {"corner colours", [&] {
                 underline->useGradientColor = true;
                 underline->gradientColor3 = {0, 0, 1, 1};
             }, text},
            {"line height", [&] { underline->SetLineHeight(3); }, text},
            {"chosen ranges", [&] {
                 // In the starting text, characters 0 to 2 spell "one". The newline is character
                 // 8, so 9 and 11 in the next step are the first and last letters of "and" on the
                 // second line. The later text "one line only" has 13 characters, so both ranges
                 // still lie inside it.
                 underline->useCustomLineIndexArray = true;
                 underline->customLineIndexArray = {{0, 2}};
             }, text},
            {"another range", [&] { underline->customLineIndexArray = {{0, 2}, {9, 11}}; }, text},
            {"the underlined text", [&] { text->SetText("one line only"); }, text},
            {"column spacing", [&] { vertical->spacing = 1.5f; }, columns},
            {"the columns' font size", [&] { columns->fontSize = 24; }, columns},
            {"nothing again", [] {}, nullptr},
        },
        {text, columns});
}

}  // namespace
