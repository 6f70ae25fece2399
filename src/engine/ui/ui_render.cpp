#include "engine/ui/ui_render.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas_walk.h"

namespace engine {

namespace {

// Where an object stands in a depth-first walk of the scenes: the scene's place among the
// loaded ones (the kept objects' scene last), then the sibling index of each object from the
// root down.
std::vector<int> HierarchyPlace(const Engine& engine, const SceneObject* o) {
    std::vector<int> place;
    for (const SceneObject* at = o; at; at = at->Parent()) place.push_back(at->GetTransform()->GetSiblingIndex());
    const std::vector<Scene*> scenes = engine.LoadedScenes();
    const auto it = std::find(scenes.begin(), scenes.end(), o->GetScene());
    place.push_back(static_cast<int>(it - scenes.begin()));
    std::reverse(place.begin(), place.end());
    return place;
}

}  // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine) {
    struct Entry {
        Canvas* canvas;
        std::vector<int> place;
    };
    std::vector<Entry> entries;
    for (Canvas* c : Canvas::AllEnabled()) {
        const SceneObject* o = c->Owner();
        if (!o || o->DestroyPending() || !c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        entries.push_back(Entry{c, HierarchyPlace(engine, o)});
    }
    // Sorting order first; canvases of the same order go in the order of the hierarchy.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.place < b.place;
    });
    std::vector<Canvas*> canvases;
    canvases.reserve(entries.size());
    for (const Entry& e : entries) canvases.push_back(e.canvas);
    return canvases;
}

void DrawUi(Engine& engine, DrawList& out, Vector2 designSize) {
    Canvas::SetScreenSize(designSize);
    const float height = Canvas::ScreenSize().y;
    // Kept from frame to frame so that drawing does not allocate anew.
    static std::vector<DrawVertex> vertices;
    for (Canvas* canvas : CanvasesInDrawOrder(engine)) {
        const float k = canvas->ScaleFactor();
        WalkCanvasMeshes(*canvas, [&](Graphic& g, const PlacedMesh& placed, const std::optional<Rect>& clip) {
            vertices.clear();
            vertices.reserve(placed.vertices.size());
            for (const UIVertex& v : placed.vertices) {
                vertices.push_back(DrawVertex{v.position.x * k, height - v.position.y * k, v.color, v.uv0.x, v.uv0.y});
            }
            Rect pixelClip;
            if (clip) pixelClip = {clip->x * k, height - clip->YMax() * k, clip->width * k, clip->height * k};
            out.AddTriangles(g.MainTexture(), vertices, placed.indices, BlendMode::Alpha, clip ? &pixelClip : nullptr);
        });
    }
}

}  // namespace engine
