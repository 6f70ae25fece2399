// The walk of meshes keeps the frames of a many-children object's plain children and moves
// them with the parent: after every kind of change inside and above such an object, and
// after the scroll that follows it, the walk hands over exactly the meshes, order and clips of
// a walk worked out from scratch (every frame placed anew, every mesh built fresh).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "support/kept_mesh.h"
#include "support/ui_place.h"

namespace kept_child_frames_test {

using engine::Rect;
using engine::SceneObject;

// An image drawn a screen pixel inside its rectangle: its mesh follows the canvas's pixel
// size, and changes only through its setters.
class PixelInsetImage : public engine::Image {
protected:
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& context) override {
        engine::MeshContext inner = context;
        const float d = 1 / context.pixelsPerUnit;
        inner.rect = {context.rect.x + d, context.rect.y + d, context.rect.width - 2 * d, context.rect.height - 2 * d};
        Image::OnPopulateMesh(vh, inner);
    }
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs) const override {
        Image::DescribeMeshInputs(inputs);
        return &typeid(PixelInsetImage);
    }
    const std::type_info* VersionedInputs() const override { return &typeid(PixelInsetImage); }
};

using Drawn = testsupport::DrawnMesh;

// A view with a list's content: cells along it from its top, as the recycling list lays them.
class KeptChildFramesTest : public testsupport::CanvasTest {
protected:
    static constexpr int kCells = 6;

    void SetUp() override {
        testsupport::CanvasTest::SetUp();
        view = Place(SceneObject::Create("view", canvasObject), {20, 10, 300, 160});
        content = SceneObject::Create("content", view);
        contentRect = content->AddComponent<engine::RectTransform>();
        contentRect->anchorMin = {0, 1};
        contentRect->anchorMax = {1, 1};
        contentRect->pivot = {0, 1};
        contentRect->sizeDelta = {0, 40.f * kCells};
        for (int i = 0; i < kCells; ++i) AddCell();
    }
    SceneObject* AddCell() {
        const int i = static_cast<int>(cells.size());
        SceneObject* cell = SceneObject::Create("cell " + std::to_string(i), content);
        auto* rt = cell->AddComponent<engine::RectTransform>();
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, -40.f * static_cast<float>(i)};
        rt->sizeDelta = {-4.5f, 40};
        engine::Image* image = i == 2 ? cell->AddComponent<PixelInsetImage>() : cell->AddComponent<engine::Image>();
        image->SetColor({0.1f * static_cast<float>(i), 0.5f, 0.8f, 1});
        cells.push_back(cell);
        images.push_back(image);
        return cell;
    }
    engine::RectTransform* RectOf(SceneObject* o) { return o->GetComponent<engine::RectTransform>(); }
    // A walk right after the change, then one after a scroll that moves nothing else.
    void ExpectAsFromScratch() {
        testsupport::ExpectSameFrame(testsupport::KeptFrame(*canvas), testsupport::FreshFrame(*canvas));
        contentRect->anchoredPosition.y += 7.25f;
        testsupport::ExpectSameFrame(testsupport::KeptFrame(*canvas), testsupport::FreshFrame(*canvas));
    }

    SceneObject* view = nullptr;
    SceneObject* content = nullptr;
    engine::RectTransform* contentRect = nullptr;
    std::vector<SceneObject*> cells;
    std::vector<engine::Image*> images;
};

TEST_F(KeptChildFramesTest, EveryChangeInsideAndAboveTheKeptChildrenShowsAsAFreshWalkGivesIt) {
    engine::RectMask2D* mask = nullptr;
    engine::RawImage* raw = nullptr;
    testsupport::ShiftModifier* nudge = nullptr;
    SceneObject* badge = nullptr;
    SceneObject* extra = nullptr;
    const engine::Color blue = images[2]->GetColor();
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"a scroll only", [] {}},
        {"a cell moved as a recycled one is",
         [&] {
             RectOf(cells[1])->anchoredPosition = {0, -200};
         }},
        {"its size changed", [&] { RectOf(cells[1])->sizeDelta.y = 55; }},
        {"its pivot and anchors changed",
         [&] {
             RectOf(cells[1])->pivot = {0, 0};
             RectOf(cells[1])->anchorMax = {0.5f, 1};
         }},
        {"a colour changed",
         [&] {
             images[2]->SetColor({1, 0, 0, 1});
         }},
        {"the colour changed back", [&] { images[2]->SetColor(blue); }},
        {"a cell made transparent", [&] { images[3]->SetAlpha(0); }},
        {"and opaque again", [&] { images[3]->SetAlpha(1); }},
        {"an image's own setting",
         [&] {
             images[0]->SetType(engine::Image::Type::Filled);
             images[0]->SetFillAmount(0.5f);
         }},
        {"a cell switched off", [&] { cells[4]->SetActive(false); }},
        {"and on again", [&] { cells[4]->SetActive(true); }},
        {"a graphic disabled", [&] { images[5]->SetEnabled(false); }},
        {"and enabled again", [&] { images[5]->SetEnabled(true); }},
        {"a second graphic on a cell", [&] { raw = cells[4]->AddComponent<engine::RawImage>(); }},
        {"the second graphic destroyed at once", [&] { engine::DestroyImmediate(raw); }},
        {"a cell scaled",
         [&] {
             cells[3]->GetTransform()->SetLocalScale({1, 0.5f, 1});
         }},
        {"a modifier added to a cell", [&] { (nudge = cells[2]->AddComponent<testsupport::ShiftModifier>())->dx = 3; }},
        {"the modifier's setting changed", [&] { nudge->dx = -6; }},
        {"the modifier destroyed at once", [&] { engine::DestroyImmediate(nudge); }},
        {"a mask on a cell", [&] { mask = cells[0]->AddComponent<engine::RectMask2D>(); }},
        {"the cell's mask destroyed at once", [&] { engine::DestroyImmediate(mask); }},
        {"a child below a cell",
         [&] {
             badge = Place(SceneObject::Create("badge", cells[5]), {2, 2, 10, 10});
             badge->AddComponent<engine::Image>();
         }},
        {"the child destroyed",
         [&] {
             engine::Destroy(badge);
             Eng().Frame();
         }},
        {"a cell added", [&] { extra = AddCell(); }},
        {"the order of the cells changed", [&] { cells[0]->GetTransform()->SetSiblingIndex(3); }},
        {"a cell moved to another parent", [&] { cells[1]->GetTransform()->SetParent(view->GetTransform(), false); }},
        {"and back, at the end", [&] { cells[1]->GetTransform()->SetParent(content->GetTransform(), false); }},
        {"a cell destroyed",
         [&] {
             engine::Destroy(extra);
             Eng().Frame();
         }},
        {"a mask above the content", [&] { mask = view->AddComponent<engine::RectMask2D>(); }},
        {"the masked view moved", [&] { RectOf(view)->anchoredPosition.x += 3.5f; }},
        {"the mask disabled", [&] { mask->SetEnabled(false); }},
        {"the content scaled",
         [&] {
             content->GetTransform()->SetLocalScale({2, 0.75f, 1});
         }},
        {"and back",
         [&] {
             content->GetTransform()->SetLocalScale({1, 1, 1});
         }},
        {"the content made longer", [&] { contentRect->sizeDelta.y += 100; }},
        {"the view made narrower", [&] { RectOf(view)->sizeDelta.x -= 50; }},
        {"the canvas's scale factor", [&] { canvas->scaleFactor = 2; }},
        {"a canvas scaler",
         [&] {
             auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
             scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
             scaler->referenceResolution = {300, 150};
         }},
        {"the screen size",
         [&] {
             engine::Canvas::SetScreenSize({500, 260});
         }},
        {"the content switched off", [&] { content->SetActive(false); }},
        {"and on again", [&] { content->SetActive(true); }},
    };
    ExpectAsFromScratch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ExpectAsFromScratch();
    }
}

// A parent with too few children to keep their frames: the walk asks ahead for the parts of
// the child two places on, whose record may still name a graphic destroyed since.
TEST_F(KeptChildFramesTest, AGraphicDestroyedAtOnceTwoChildrenAheadIsNotReadAhead) {
    SceneObject* row = Place(SceneObject::Create("row", canvasObject), {0, 0, 300, 20});
    std::vector<engine::RawImage*> raws;
    for (int i = 0; i < 3; ++i) {
        SceneObject* cell = Place(SceneObject::Create("in row", row), {30.f * static_cast<float>(i), 0, 20, 20});
        cell->AddComponent<engine::Image>();
        raws.push_back(cell->AddComponent<engine::RawImage>());
    }
    ExpectAsFromScratch();
    engine::DestroyImmediate(raws[2]);
    ExpectAsFromScratch();
}

// A callback may change what the walk comes to next; the walk finds it as a full visit would.
TEST_F(KeptChildFramesTest, ACallbackChangingALaterCellIsSeenInTheSameWalk) {
    ExpectAsFromScratch();
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"its colour",
         [&] {
             images[4]->SetColor({0, 1, 0, 1});
         }},
        {"its place", [&] { RectOf(cells[4])->anchoredPosition.x += 11; }},
        {"switched off", [&] { cells[4]->SetActive(false); }},
        {"switched on", [&] { cells[4]->SetActive(true); }},
        {"a modifier on it", [&] { cells[4]->AddComponent<testsupport::ShiftModifier>()->dx = 2; }},
        {"the content walked again", [&] { testsupport::KeptFrame(*canvas); }},
        {"a cell added", [&] { AddCell(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Drawn> kept;
        bool changed = false;
        engine::WalkCanvasMeshes(*canvas,
                                 [&](engine::Graphic& g, const engine::PlacedMesh& m, const std::optional<Rect>& clip) {
                                     kept.push_back({&g, m.vertices, m.indices, clip});
                                     if (&g == images[1] && !changed) {
                                         changed = true;
                                         c.change();
                                     }
                                 });
        // What was drawn after the change is what a fresh walk of the changed canvas gives,
        // apart from cells added during the walk (the walk goes over the children it began with).
        const std::vector<Drawn> fresh = testsupport::FreshFrame(*canvas);
        std::vector<Drawn> want;
        for (const Drawn& d : fresh) {
            if (d.graphic != images.back() || images.size() == kCells) want.push_back(d);
        }
        testsupport::ExpectSameFrame(kept, want);
        contentRect->anchoredPosition.y += 3;
    }
}

}  // namespace kept_child_frames_test
