// The canvas walk keeps what it wants of each object until the object's components change:
// after every kind of change (components added, removed, enabled or disabled, objects
// switched on and off, moved to another parent, destroyed, a canvas scaler on the canvas) the
// next walk finds the same graphics, placements and clips as a look at every component from
// scratch, and so does every object's own placement.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "support/kept_mesh.h"
#include "support/ui_place.h"

namespace {

using engine::Rect;
using engine::SceneObject;

// One call of the walk's callback, written down. The frame and clip are copies, but the graphic is
// a bare pointer, to be compared before a later change can destroy it. An empty clip means that no
// mask applies.
struct Visit {
    const engine::Graphic* graphic;
    engine::UiFrame frame;
    std::optional<Rect> clip;
};

// Compares exactly, with no tolerance, so a kept frame that is even slightly out of date counts as
// different.
bool SameFrame(const engine::UiFrame& a, const engine::UiFrame& b) {
    return a.origin == b.origin && a.scale == b.scale && a.rect.x == b.rect.x && a.rect.y == b.rect.y &&
           a.rect.width == b.rect.width && a.rect.height == b.rect.height;
}

bool SameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    // Past this line both clips are set or both are empty, so testing a alone is enough before
    // reading b.
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height);
}

// Keeps the order in which the walk hands the graphics over, since ExpectAsReference compares the
// lists entry by entry.
std::vector<Visit> Walked(engine::Canvas& canvas) {
    std::vector<Visit> out;
    engine::WalkCanvas(canvas, [&](engine::Graphic& g, const engine::UiFrame& frame, const std::optional<Rect>& clip) {
        out.push_back({&g, frame, clip});
    });
    return out;
}

// The root canvas's frame from its components as they are now.
engine::UiFrame RootFrameFromScratch(const SceneObject* o) {
    const auto* canvas = o->GetComponent<engine::Canvas>();
    float k = canvas->scaleFactor;
    // A scaler that is present but disabled leaves the canvas's own factor in force, which the
    // cases that disable and destroy the scaler rely on.
    if (const auto* scaler = o->GetComponent<engine::CanvasScaler>(); scaler && scaler->Enabled())
        k = scaler->ScaleFactorFor(engine::Canvas::ScreenSize());
    const engine::Vector2 size = engine::Canvas::ScreenSize() / k;
    const auto* rt = o->GetComponent<engine::RectTransform>();
    const engine::Vector2 pivot = rt ? rt->pivot : engine::Vector2{0.5f, 0.5f};
    engine::UiFrame f;
    // The origin is the pivot's place on the canvas, and the rectangle is measured from it. For a
    // screen of 800 by 600 at factor 2 the size is 400 by 300; a centred pivot gives origin (200,
    // 150) and a rectangle from (-200, -150). With pivot (0, 0) both start at (0, 0).
    f.origin = {size.x * pivot.x, size.y * pivot.y};
    f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return f;
}

// The same from every object's components as they are now, each placed within its parent's
// frame; and every object's own frame (RectTransform::Frame) checked against it.
void Reference(SceneObject* o, const engine::UiFrame& parent, const std::optional<Rect>& clip, bool root,
               std::vector<Visit>& out) {
    // Leaving here drops the whole subtree, so children of an object that is switched off are not
    // listed even if they are on themselves.
    if (!o->ActiveInHierarchy() || o->DestroyPending()) return;
    const auto* rt = o->GetComponent<engine::RectTransform>();
    std::optional<Rect> inner = clip;
    bool masked = false;
    for (auto* mask : o->GetComponents<engine::RectMask2D>()) masked = masked || mask->Enabled();
    engine::UiFrame frame = parent;
    // The root has no parent frame to be placed in, so this comes before the RectTransform branch.
    // An object with neither keeps its parent's frame, as the plain "group" object does at first.
    if (root) frame = RootFrameFromScratch(o);
    else if (rt) frame = rt->Place(parent);
    if (rt) {
        EXPECT_TRUE(SameFrame(rt->Frame(), frame)) << o->Name();
    }
    // Done before the graphics are listed, so a mask also clips the graphics on its own object,
    // and nested masks narrow the clip they inherit.
    if (masked) inner = engine::IntersectClip(clip, frame.CanvasRect());
    // An object's own graphics come before those of its children; the walk is held to the same
    // order.
    for (auto* g : o->GetComponents<engine::Graphic>()) {
        if (g->IsActiveAndEnabled()) out.push_back({g, frame, inner});
    }
    for (std::size_t i = 0; i < o->ChildCount(); ++i) Reference(o->Child(i), frame, inner, false, out);
}

// Two panels side by side on the canvas, with an item holding one image in the left one. The tests
// change the item, the panels and the canvas, and compare after each change.
class CanvasWalkTest : public testsupport::CanvasTest {
protected:
    void SetUp() override {
        testsupport::CanvasTest::SetUp();
        left = Place(SceneObject::Create("left", canvasObject), {10, 10, 150, 150});
        right = Place(SceneObject::Create("right", canvasObject), {200, 20, 180, 120});
        item = Place(SceneObject::Create("item", left), {5, 5, 60, 40});
        image = item->AddComponent<engine::Image>();
    }
    // Walks first, before Reference asks the objects for their frames, so the list compared is
    // what the walk found by itself.
    void ExpectAsReference() {
        const std::vector<Visit> walked = Walked(*canvas);
        std::vector<Visit> want;
        Reference(canvasObject, {}, std::nullopt, true, want);
        // An assertion that ends the function, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(walked.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("graphic " + std::to_string(i));
            EXPECT_EQ(walked[i].graphic, want[i].graphic);
            EXPECT_TRUE(SameFrame(walked[i].frame, want[i].frame));
            EXPECT_TRUE(SameClip(walked[i].clip, want[i].clip));
        }
        // And the meshes the renderer takes are the freshly built ones.
        testsupport::ExpectSameFrame(testsupport::KeptFrame(*canvas), testsupport::FreshFrame(*canvas));
    }

    SceneObject* left = nullptr;
    SceneObject* right = nullptr;
    SceneObject* item = nullptr;
    engine::Image* image = nullptr;
};

TEST_F(CanvasWalkTest, EveryChangeToAnObjectsComponentsShowsInTheNextWalk) {
    engine::RawImage* raw = nullptr;
    engine::RectMask2D* mask = nullptr;
    engine::CanvasScaler* scaler = nullptr;
    SceneObject* bare = nullptr;
    // The cases run in order on one scene and build on each other: later ones use the scaler, raw,
    // mask and bare pointers that earlier ones filled in, and the counts depend on what is still
    // there. Moving or removing a case can break those after it.
    const struct {
        const char* name;
        std::function<void()> change;
        std::size_t graphics;  // how many the walk finds afterwards
    } cases[] = {
        {"nothing", [] {}, 1},
        {"a canvas scaler added", [&] { scaler = canvasObject->AddComponent<engine::CanvasScaler>(); }, 1},
        {"its scale factor", [&] { scaler->scaleFactor = 2; }, 1},
        {"a canvas pivot",
         [&] {
             canvasObject->GetComponent<engine::RectTransform>()->pivot = {0, 0};
         },
         1},
        {"the scaler disabled", [&] { scaler->SetEnabled(false); }, 1},
        {"the scaler enabled", [&] { scaler->SetEnabled(true); }, 1},
        {"the scaler destroyed at once", [&] { engine::DestroyImmediate(scaler); }, 1},
        {"a second graphic added", [&] { raw = item->AddComponent<engine::RawImage>(); }, 2},
        {"the first disabled", [&] { image->SetEnabled(false); }, 1},
        {"the first enabled again", [&] { image->SetEnabled(true); }, 2},
        {"the second destroyed at once", [&] { engine::DestroyImmediate(raw); }, 1},
        {"a mask added above", [&] { mask = left->AddComponent<engine::RectMask2D>(); }, 1},
        {"the mask disabled", [&] { mask->SetEnabled(false); }, 1},
        {"the mask enabled", [&] { mask->SetEnabled(true); }, 1},
        {"the object switched off", [&] { item->SetActive(false); }, 0},
        {"moved while off",
         [&] {
             // The item is off, so the walk does not list it now. The new position has to show in
             // the next case, when it is switched on.
             item->GetComponent<engine::RectTransform>()->anchoredPosition = {30, 30};
         },
         0},
        {"switched on again", [&] { item->SetActive(true); }, 1},
        {"its parent switched off", [&] { left->SetActive(false); }, 0},
        {"its parent on", [&] { left->SetActive(true); }, 1},
        {"moved to the other parent", [&] { item->GetTransform()->SetParent(right->GetTransform(), false); }, 1},
        {"the new parent scaled",
         [&] {
             // The item itself is not touched here, yet its frame must change, because it is
             // placed within its parent's.
             right->GetTransform()->SetLocalScale({2, 0.5f, 1});
         },
         1},
        {"a plain object in between",
         [&] {
             // The group has no RectTransform yet, so the item is placed within the frame of
             // "right" as if the group were not there.
             bare = SceneObject::Create("group", right);
             item->GetTransform()->SetParent(bare->GetTransform(), false);
         },
         1},
        {"the plain object given a rect",
         [&] {
             Place(bare, {20, 10, 100, 80});
         },
         1},
        {"a graphic on the plain object", [&] { bare->AddComponent<engine::Image>(); }, 2},
        {"back under the masked parent", [&] { item->GetTransform()->SetParent(left->GetTransform(), false); }, 2},
        {"the mask destroyed at once", [&] { engine::DestroyImmediate(mask); }, 2},
        {"the image destroyed at the end of the frame",
         [&] {
             // Unlike DestroyImmediate, Destroy waits for the end of the frame, so a frame has to
             // run before the count drops. What remains is the image on the group.
             engine::Destroy(image);
             Eng().Frame();
         },
         1},
        {"a new image on the same object", [&] { image = item->AddComponent<engine::Image>(); }, 2},
        {"the object destroyed",
         [&] {
             engine::Destroy(item);
             Eng().Frame();
         },
         1},
    };
    // Walks once before any change, so that the first case already meets something kept from an
    // earlier walk.
    ExpectAsReference();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ExpectAsReference();
        // A fixed count as well, since the walk and Reference could agree with each other and both
        // miss a graphic.
        EXPECT_EQ(Walked(*canvas).size(), c.graphics);
    }
}

TEST_F(CanvasWalkTest, AGraphicDestroyedLaterInTheFrameIsStillWalkedUntilItGoes) {
    ExpectAsReference();
    // Destroys the component alone. The item stays on the canvas, so after the frame the walk
    // still passes it but finds no graphic there.
    engine::Destroy(image);
    // Destroys wait for the end of the frame; until then the image is there as before.
    EXPECT_EQ(Walked(*canvas).size(), 1u);
    Eng().Frame();
    EXPECT_TRUE(Walked(*canvas).empty());
    ExpectAsReference();
}

}  // namespace
