#pragma once
// The walk that drawing and hit-testing share: the root canvases in drawing order (sorting
// order, then hierarchy), and below each every graphic in hierarchy order with its placement
// and the clip of the rect masks above it (canvas space), skipping inactive objects.

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_kind.h"

namespace engine {

// Root canvases that are enabled on active objects, lowest sorting order first; equal orders
// keep their hierarchy order.
std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine);

inline std::optional<Rect> IntersectClip(const std::optional<Rect>& clip, const Rect& r) {
    if (!clip) return r;
    const float x0 = std::max(clip->x, r.x), y0 = std::max(clip->y, r.y);
    const float x1 = std::min(clip->XMax(), r.XMax()), y1 = std::min(clip->YMax(), r.YMax());
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// fn(Graphic&, const UiFrame&, const std::optional<Rect>& clip) for every enabled graphic.
template <typename Fn>
void WalkCanvas(Canvas& canvas, Fn&& fn) {
    struct Walker {
        Fn& fn;
        void Visit(SceneObject* o, const UiFrame& parent, const std::optional<Rect>& clip, bool root) {
            if (!o->ActiveInHierarchy() || o->DestroyPending()) return;
            // One look at each component's kind, kept beside the object's list; only the
            // components the walk wants are touched.
            const RectTransform* rt = nullptr;
            bool masked = false;
            Graphic* graphics[4];
            int graphicCount = 0;
            std::vector<Graphic*> more;  // objects with more graphics than that are rare
            const auto& components = o->Components();
            for (std::size_t i = 0, n = components.size(); i < n; ++i) {
                const unsigned kind = UiKindAt(*o, i);
                if (kind == kUiOther || kind == kUiTransform) continue;
                const auto& c = components[i];
                if (kind & kUiRectTransform) {
                    if (!rt && c->Alive()) rt = static_cast<const RectTransform*>(c.get());
                }
                if (kind & kUiRectMask) masked = masked || (c->Alive() && c->Enabled());
                if (kind & kUiGraphic) {
                    auto* g = static_cast<Graphic*>(c.get());
                    if (!c->Alive() || !g->IsActiveAndEnabled()) continue;
                    if (graphicCount < 4) graphics[graphicCount++] = g;
                    else more.push_back(g);
                }
            }
            const UiFrame frame = rt && !root ? rt->Place(parent) : parent;
            if (masked) {
                const std::optional<Rect> inner = IntersectClip(clip, frame.CanvasRect());
                Below(o, frame, inner, graphics, graphicCount, more);
            } else {
                Below(o, frame, clip, graphics, graphicCount, more);
            }
        }
        void Below(SceneObject* o, const UiFrame& frame, const std::optional<Rect>& clip, Graphic* const* graphics,
                   int graphicCount, const std::vector<Graphic*>& more) {
            for (int i = 0; i < graphicCount; ++i) fn(*graphics[i], frame, clip);
            for (Graphic* g : more) fn(*g, frame, clip);
            const std::size_t children = o->ChildCount();
            for (std::size_t i = 0; i < children; ++i) Visit(o->Child(i), frame, clip, false);
        }
    };
    Walker w{fn};
    w.Visit(canvas.Owner(), canvas.RootFrame(), std::nullopt, true);
}

// A graphic's mesh for the frame: its vertices in canvas space and the triangles over them.
struct PlacedMesh {
    const std::vector<UIVertex>& vertices;
    const std::vector<std::uint32_t>& indices;
};

// The frame's meshes: fn(Graphic&, const PlacedMesh&, const std::optional<Rect>& clip) for
// every visible graphic with a mesh, in the walk's order: its kept mesh (Graphic::Mesh)
// placed where the walk found it. The placed vertices are valid until fn returns.
template <typename Fn>
void WalkCanvasMeshes(Canvas& canvas, Fn&& fn) {
    const float k = canvas.ScaleFactor();
    // Reused from graphic to graphic and frame to frame. Main thread only, like the UI.
    static std::vector<UIVertex> placed;
    WalkCanvas(canvas, [&](Graphic& g, const UiFrame& frame, const std::optional<Rect>& clip) {
        if (!g.Visible()) return;
        const VertexHelper& local = g.Mesh(MeshContext{frame.rect, k});
        if (local.CurrentIndexCount() == 0) return;
        PlaceMesh(local, frame, placed);
        fn(g, PlacedMesh{placed, local.Indices()}, clip);
    });
}

}  // namespace engine
