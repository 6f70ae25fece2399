#include "engine/ui/ui_render.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas_walk.h"

namespace engine {

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.FindObjectsOfType<Canvas>()) {
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

void DrawUi(Engine& engine, DrawList& out, Vector2 designSize) {
    Canvas::SetScreenSize(designSize);
    const float height = Canvas::ScreenSize().y;
    // Kept from frame to frame: the UI is rebuilt every frame and should not allocate anew.
    static VertexHelper vh;
    static std::vector<DrawVertex> vertices;
    for (Canvas* canvas : CanvasesInDrawOrder(engine)) {
        const float k = canvas->ScaleFactor();
        WalkCanvas(*canvas, [&](Graphic& g, const UiFrame& frame, const std::optional<Rect>& clip) {
            if (!g.Visible()) return;
            g.BuildMesh(vh, MeshContext{frame.rect, k});
            if (vh.CurrentIndexCount() == 0) return;
            vertices.clear();
            vertices.reserve(vh.Vertices().size());
            for (const UIVertex& v : vh.Vertices()) {
                const Vector2 p = frame.ToCanvas({v.position.x, v.position.y});
                vertices.push_back(DrawVertex{p.x * k, height - p.y * k, v.color, v.uv0.x, v.uv0.y});
            }
            Rect pixelClip;
            if (clip) pixelClip = {clip->x * k, height - clip->YMax() * k, clip->width * k, clip->height * k};
            out.AddTriangles(g.MainTexture(), vertices, vh.Indices(), BlendMode::Alpha, clip ? &pixelClip : nullptr);
        });
    }
}

}  // namespace engine
