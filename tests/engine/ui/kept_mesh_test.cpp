// Kept meshes: a graphic builds its mesh again only when something it is built from changed,
// every change shows in the next frame's vertices exactly as a fresh build gives them, and a
// moved parent only places the kept vertices again.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "support/engine_fixture.h"
#include "support/ui_place.h"
#include "support/kept_mesh.h"

namespace {

using engine::Rect;
using engine::SceneObject;

using testsupport::ShiftModifier;

// The same, without saying what it reads: its graphic can keep nothing.
class SilentShiftModifier : public engine::MeshModifier {
public:
    // Added to the x of the vertices handed to ModifyMesh; 0 leaves the mesh as it was.
    float dx = 0;
    void ModifyMesh(engine::VertexHelper& vh) override {
        for (engine::UIVertex& v : vh.MutableVertices()) v.position.x += dx;
    }
};

// An image type with a setting of its own that only inherits the image's description.
class InsetImage : public engine::Image {
public:
    // Taken off all four sides. Being a plain field, writing it marks nothing dirty.
    float inset = 0;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& context) override {
        // The context arrives const and belongs to the caller, so the smaller rectangle goes into
        // a copy, which the image's own code then fills as if it were the whole graphic.
        engine::MeshContext inner = context;
        // The size loses the inset twice because both sides move in: a 50 x 50 rectangle with an
        // inset of 4 starts 4 further in and measures 42 x 42. Nothing clamps it, so an inset
        // above half the size gives a negative width or height.
        inner.rect = {context.rect.x + inset, context.rect.y + inset, context.rect.width - 2 * inset,
                      context.rect.height - 2 * inset};
        Image::OnPopulateMesh(vh, inner);
    }
};

// The same with its setting described: a public field, so it is compared every frame although
// the image it is built on changes only through its setters.
class DescribedInsetImage : public InsetImage {
protected:
    // Extends the inherited description instead of replacing it: without the call to InsetImage
    // the image's own inputs would be missing. The result names this very class, whereas
    // InsetImage, which merely inherits its description, is expected further down to be built on
    // its changes without one of its own. A class derived from this one with more settings needs
    // its own override in the same way.
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs) const override {
        InsetImage::DescribeMeshInputs(inputs);
        inputs.Add(inset);
        return &typeid(DescribedInsetImage);
    }
};

// Cuts a sprite from a 100 x 50 texture, so the rectangles passed in are chosen to fit inside
// that. A failure is reported with the sprite's own error text but does not stop the test, and the
// empty result is still returned.
std::shared_ptr<engine::Sprite> MakeSprite(Rect rect, engine::SpriteBorder border = {}) {
    // The pixel list is empty: these tests compare vertices, for which the texture's size is
    // enough.
    auto texture = std::make_shared<engine::Texture2D>(100, 50, std::vector<engine::Color32>{});
    engine::SpriteDescription d;
    d.rect = rect;
    d.border = border;
    std::string error;
    auto sprite = engine::Sprite::Make(texture, d, error);
    EXPECT_TRUE(sprite) << error;
    return sprite;
}

// Gives the tests a canvas with one panel on it. The graphics under test hang below the panel, so
// they can be moved or scaled from outside without touching their own settings.
class KeptMeshTest : public testsupport::CanvasTest {
protected:
    void SetUp() override {
        // The base has to run first, since it supplies the canvasObject that the panel is created
        // under.
        testsupport::CanvasTest::SetUp();
        panel = Place(SceneObject::Create("panel", canvasObject), {50, 40, 200, 100});
    }
    // One frame: the kept meshes must be the fresh ones.
    std::vector<testsupport::DrawnMesh> Frame() {
        // The kept frame is taken first, from whatever the previous frame left behind, and the
        // fresh one serves as the reference. The tests read MeshBuildCount around a whole call of
        // Frame, so their numbers hold only while the fresh build stays out of that count.
        auto kept = testsupport::KeptFrame(*canvas);
        testsupport::ExpectSameFrame(kept, testsupport::FreshFrame(*canvas));
        return kept;
    }

    // A change, and how many times the next frame builds the graphic's mesh after it.
    struct BuildCase {
        const char* name;
        // Run once, in table order, on top of what the earlier changes left, so moving a case can
        // alter the number of builds expected of it and of later ones.
        std::function<void()> change;
        int builds;
    };
    // Makes each change in turn, each followed by a frame, and counts the builds it cost.
    void ExpectBuildsAfterEach(const engine::Graphic& g, std::span<const BuildCase> cases) {
        for (const BuildCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Read before the change, so a build made by the setter itself would be counted along
            // with those of the frame.
            const auto before = g.MeshBuildCount();
            c.change();
            Frame();
            EXPECT_EQ(g.MeshBuildCount() - before, static_cast<std::uint64_t>(c.builds));
        }
    }

    SceneObject* panel = nullptr;
};

TEST_F(KeptMeshTest, AChangedInputRebuildsTheImageAndShowsInTheNextFrame) {
    SceneObject* o = Place(SceneObject::Create("image", panel), {10, 10, 60, 30});
    auto* image = o->AddComponent<engine::Image>();
    auto* rt = o->GetComponent<engine::RectTransform>();
    // The border gives the sliced cases further down something to slice.
    image->SetSprite(MakeSprite({10, 5, 40, 20}, {4, 2, 6, 3}));
    // Made outside the table and held here because the case captures it by reference.
    const std::shared_ptr<engine::Sprite> other = MakeSprite({0, 0, 50, 25});
    const BuildCase cases[] = {
        {"nothing", [] {}, 0},
        {"colour", [&] { image->SetColor({1, 0, 0, 1}); }, 1},
        {"alpha", [&] { image->SetAlpha(0.5f); }, 1},
        {"the same colour again", [&] { image->SetColor(image->GetColor()); }, 0},
        {"size", [&] { rt->sizeDelta = {80, 30}; }, 1},
        {"pivot", [&] { rt->pivot = {0.5f, 0.5f}; }, 1},
        {"sprite", [&] { image->SetSprite(other); }, 1},
        {"sliced", [&] { image->SetType(engine::Image::Type::Sliced); }, 1},
        {"sliced without its centre", [&] { image->SetFillCenter(false); }, 1},
        {"the same settings again",
         [&] {
             // These repeat the current values: the two cases before set Sliced and no centre, and
             // nothing so far has touched the fill origin or method. Setting an equal value must
             // cost no build.
             image->SetType(engine::Image::Type::Sliced);
             image->SetFillCenter(false);
             image->SetFillOrigin(0);
             image->SetFillMethod(engine::Image::FillMethod::Horizontal);
         },
         0},
        {"filled", [&] { image->SetType(engine::Image::Type::Filled); }, 1},
        {"fill amount", [&] { image->SetFillAmount(0.25f); }, 1},
        {"fill origin", [&] { image->SetFillOrigin(1); }, 1},
        {"fill method", [&] { image->SetFillMethod(engine::Image::FillMethod::Vertical); }, 1},
        {"the centre again, which a filled image leaves alone", [&] { image->SetFillCenter(true); }, 1},
        {"colour changed and changed back before the frame",
         [&] {
             // The colour ends where it began and still costs one build: the setter reacts to each
             // real change as it happens, and no comparison with the last built colour takes the
             // mark back. Setting an equal colour, as in an earlier case, costs none.
             const engine::Color was = image->GetColor();
             image->SetColor({0, 1, 0, 1});
             image->SetColor(was);
         },
         1},
        {"alpha back to whole", [&] { image->SetAlpha(1); }, 1},
        {"marked dirty", [&] { image->SetVerticesDirty(); }, 1},
        {"parent moved", [&] { panel->GetComponent<engine::RectTransform>()->anchoredPosition = {70, 20}; }, 0},
        {"parent scaled", [&] { panel->GetTransform()->SetLocalScale({2, 0.5f, 1}); }, 0},
        {"own position", [&] { rt->anchoredPosition = {0, 0}; }, 0},
        {"canvas scale factor", [&] { canvas->scaleFactor = 2; }, 1},
        {"nothing, once more", [] {}, 0},
    };
    // Takes the first build out of the count, so that the opening case can expect 0.
    Frame();
    // Written out here instead of using ExpectBuildsAfterEach because the number of drawn meshes
    // is checked as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = image->MeshBuildCount();
        c.change();
        const auto after = Frame();
        EXPECT_EQ(image->MeshBuildCount() - before, static_cast<std::uint64_t>(c.builds));
        ASSERT_EQ(after.size(), 1u);
    }
    // Moving the parent moves the kept vertices by as much.
    const auto before = Frame();
    // By now the panel is scaled by 2 and 0.5 and the canvas scale factor is 2, yet the vertices
    // must move by exactly 30: the panel's scale acts on what lies inside it, not on its own
    // position, and the vertices are in canvas units.
    panel->GetComponent<engine::RectTransform>()->anchoredPosition.x += 30;
    const auto after = Frame();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    for (std::size_t v = 0; v < after[0].vertices.size(); ++v)
        EXPECT_FLOAT_EQ(after[0].vertices[v].position.x - before[0].vertices[v].position.x, 30);
}

TEST_F(KeptMeshTest, RawImagesAndTextsFollowTheirOwnSettings) {
    auto* raw = Place(SceneObject::Create("raw", panel), {0, 0, 40, 40})->AddComponent<engine::RawImage>();
    engine::Text* text = nullptr;
    // Without a default font the text stays null, its cases are not added, and the raw image is
    // still tested alone.
    if (engine::Font::Default()) {
        text = Place(SceneObject::Create("text", panel), {0, 50, 150, 40})->AddComponent<engine::Text>();
        text->SetText("kept");
    }
    struct Case {
        const char* name;
        std::function<void()> change;
        engine::Graphic* rebuilt;  // the one graphic the change rebuilds, or none
    };
    // A vector, because the text cases are appended below when there is a text. The new texture of
    // 8 x 4 is given its 32 pixels.
    std::vector<Case> cases = {
        {"nothing", [] {}, nullptr},
        {"uv rectangle", [&] { raw->SetUvRect({0.25f, 0, 0.5f, 1}); }, raw},
        {"raw image colour", [&] { raw->SetColor({0, 1, 0, 1}); }, raw},
        {"texture",
         [&] { raw->SetTexture(std::make_shared<engine::Texture2D>(8, 4, std::vector<engine::Color32>(32))); },
         raw},
        {"nothing after it", [] {}, nullptr},
    };
    if (text) {
        cases.push_back({"text", [&] { text->SetText("kept, then changed"); }, text});
        // Depends on the case just before having set this very string.
        cases.push_back({"the same text", [&] { text->SetText("kept, then changed"); }, nullptr});
        // Fields such as this and the next three are assigned directly, with no setter to mark the
        // graphic, so the change can be noticed only by comparing values at the frame.
        cases.push_back({"font size, a public field", [&] { text->fontSize = 20; }, text});
        cases.push_back({"alignment", [&] { text->alignment = engine::TextAnchor::MiddleCenter; }, text});
        cases.push_back({"line spacing", [&] { text->lineSpacing = 2; }, text});
        cases.push_back({"wrap", [&] { text->horizontalOverflow = engine::HorizontalWrapMode::Overflow; }, text});
        cases.push_back({"text colour", [&] { text->SetColor({1, 0, 1, 1}); }, text});
    }
    Frame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rawBefore = raw->MeshBuildCount();
        const auto textBefore = text ? text->MeshBuildCount() : 0;
        c.change();
        Frame();
        // Both graphics are counted in each case, so a change to one must also leave its
        // neighbour's mesh kept: for the uv rectangle the raw image counts 1 and the text 0.
        EXPECT_EQ(raw->MeshBuildCount() - rawBefore, c.rebuilt == raw ? 1u : 0u);
        if (text) {
            EXPECT_EQ(text->MeshBuildCount() - textBefore, c.rebuilt == text ? 1u : 0u);
        }
    }
}

TEST_F(KeptMeshTest, ModifiersTheirSettingsAndTheirOrderAreInputsToo) {
    SceneObject* o = Place(SceneObject::Create("image", panel), {10, 10, 60, 30});
    auto* image = o->AddComponent<engine::Image>();
    // Filled in by the cases as they run and captured by reference, so the order is fixed: the
    // setting can be changed only after the modifier was added, and once it is destroyed no later
    // case may use the pointer.
    ShiftModifier* shift = nullptr;
    ShiftModifier* second = nullptr;
    const BuildCase cases[] = {
        {"modifier added", [&] { shift = o->AddComponent<ShiftModifier>(); }, 1},
        {"nothing", [] {}, 0},
        {"its setting", [&] { shift->dx = 5; }, 1},
        {"disabled", [&] { shift->SetEnabled(false); }, 1},
        {"enabled again", [&] { shift->SetEnabled(true); }, 1},
        {"a second one after it", [&] { (second = o->AddComponent<ShiftModifier>())->dx = 1; }, 1},
        {"removed", [&] { engine::DestroyImmediate(shift); }, 1},
        {"nothing at last", [] {}, 0},
        {"the last one removed", [&] { engine::DestroyImmediate(second); }, 1},
        {"nothing without them", [] {}, 0},
    };
    Frame();
    ExpectBuildsAfterEach(*image, cases);
}

TEST_F(KeptMeshTest, WhatCannotSayWhatItReadsIsBuiltEveryFrame) {
    // A modifier without a description.
    SceneObject* a = Place(SceneObject::Create("a", panel), {0, 0, 50, 50});
    auto* plain = a->AddComponent<engine::Image>();
    auto* silent = a->AddComponent<SilentShiftModifier>();
    // An image type whose own setting its parent's description does not cover.
    SceneObject* b = Place(SceneObject::Create("b", panel), {60, 0, 50, 50});
    auto* inset = b->AddComponent<InsetImage>();
    Frame();
    // The steps differ from one another and from the starting 0, so a mesh kept from the round
    // before would be in the wrong place and fail the comparison inside Frame, apart from the
    // count.
    for (float step : {1.f, 2.f, 3.f}) {
        SCOPED_TRACE(step);
        const auto plainBefore = plain->MeshBuildCount(), insetBefore = inset->MeshBuildCount();
        silent->dx = step;
        inset->inset = step;
        Frame();
        EXPECT_EQ(plain->MeshBuildCount() - plainBefore, 1u);
        EXPECT_EQ(inset->MeshBuildCount() - insetBefore, 1u);
    }
}

TEST_F(KeptMeshTest, ATypeBuiltOnAnImageHasItsOwnPublicSettingComparedEveryFrame) {
    auto* inset = Place(SceneObject::Create("inset", panel), {0, 0, 50, 50})->AddComponent<DescribedInsetImage>();
    Frame();
    // Going back to 0 costs a build again, since the mesh last built was the one for 4. The final
    // case goes through an inherited setter, showing that the image's own inputs still work in the
    // derived type.
    const BuildCase cases[] = {
        {"nothing", [] {}, 0},
        {"its own field", [&] { inset->inset = 4; }, 1},
        {"nothing again", [] {}, 0},
        {"its own field back", [&] { inset->inset = 0; }, 1},
        {"an image setting", [&] { inset->SetFillCenter(false); }, 1},
    };
    ExpectBuildsAfterEach(*inset, cases);
}

TEST_F(KeptMeshTest, HiddenAndEmptyGraphicsAreLeftOutAndComeBackRight) {
    SceneObject* o = Place(SceneObject::Create("image", panel), {10, 10, 60, 30});
    auto* image = o->AddComponent<engine::Image>();
    ASSERT_EQ(Frame().size(), 1u);
    // A wholly transparent image yields no mesh at all, rather than one with invisible vertices.
    image->SetAlpha(0);
    EXPECT_TRUE(Frame().empty());
    image->SetAlpha(1);
    // Changed along with the return to view, so the mesh kept from before hiding would show the
    // old colour.
    image->SetColor({0, 0, 1, 1});
    EXPECT_EQ(Frame().size(), 1u);
    o->SetActive(false);
    EXPECT_TRUE(Frame().empty());
    // Resized while inactive: on its return the image must be 20 x 20, not the 60 x 30 of the mesh
    // built before.
    o->GetComponent<engine::RectTransform>()->sizeDelta = {20, 20};
    o->SetActive(true);
    EXPECT_EQ(Frame().size(), 1u);
    // A fill of nothing draws nothing, and a fill again draws.
    image->SetType(engine::Image::Type::Filled);
    image->SetFillAmount(0);
    EXPECT_TRUE(Frame().empty());
    image->SetFillAmount(0.5f);
    EXPECT_EQ(Frame().size(), 1u);
}

}  // namespace
