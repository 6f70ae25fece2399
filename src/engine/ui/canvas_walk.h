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
#include "engine/ui/canvas_scaler.h"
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

// What the walk wants of an object, worked out from its component list once and kept on the
// object (its ObjectMemo) until the list changes: its first RectTransform, its graphics in
// order and its rect masks, and for the placement its first Canvas and CanvasScaler (the
// first living component of each type, as GetComponent finds it). Whether each is enabled is
// read every frame.
struct UiWalkRecord final : ObjectMemo {
    static constexpr std::size_t kInlineGraphics = 3;
    UiWalkRecord();
    std::uint64_t version = 0;  // the object's ComponentsVersion it was worked out at
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    const CanvasScaler* scaler = nullptr;
    std::size_t graphicCount = 0;  // the first kInlineGraphics in `graphics`, the rest after
    Graphic* graphics[kInlineGraphics] = {};
    std::vector<Graphic*> moreGraphics;
    std::vector<const Component*> masks;
};

namespace canvas_walk_detail {
// The key of the walk's memos.
inline constexpr char kPass = 0;
// Works the record out again (and keeps it on the object).
const UiWalkRecord& Rebuild(const SceneObject& o);
}  // namespace canvas_walk_detail

// `o`'s record, up to date.
inline const UiWalkRecord& UiWalkRecordOf(const SceneObject& o) {
    const ObjectMemo* memo = o.Memo();
    if (memo && memo->pass == &canvas_walk_detail::kPass) {
        const auto* record = static_cast<const UiWalkRecord*>(memo);
        if (record->version == o.ComponentsVersion()) return *record;
    }
    return canvas_walk_detail::Rebuild(o);
}

// Asking for memory ahead: the walk goes from object to object through pointers, and each
// wait for memory would otherwise come one after the other. While one child is visited, the
// walk asks for the parts of the child two places on (whose record has arrived by then) and
// for the record of the one four places on.
inline const UiWalkRecord* KeptUiWalkRecord(const SceneObject& o) {
    const ObjectMemo* memo = o.Memo();
    return memo && memo->pass == &canvas_walk_detail::kPass ? static_cast<const UiWalkRecord*>(memo) : nullptr;
}
inline void PrefetchUiWalkParts(const SceneObject& o) {
    const UiWalkRecord* record = KeptUiWalkRecord(o);
    if (!record) return;
    __builtin_prefetch(o.GetTransform());
    __builtin_prefetch(record->rect);
    for (std::size_t i = 0, n = std::min(record->graphicCount, UiWalkRecord::kInlineGraphics); i < n; ++i)
        record->graphics[i]->PrefetchForFrame();
}

// fn(Graphic&, const UiFrame&, const std::optional<Rect>& clip) for every enabled graphic.
template <typename Fn>
void WalkCanvas(Canvas& canvas, Fn&& fn) {
    struct Walker {
        Fn& fn;
        void Visit(SceneObject* o, const UiFrame& parent, const std::optional<Rect>& clip, bool root) {
            if (!o->ActiveInHierarchy() || o->DestroyPending()) return;
            const UiWalkRecord& record = UiWalkRecordOf(*o);
            bool masked = false;
            for (const Component* mask : record.masks) masked = masked || mask->Enabled();
            // The graphics to call, taken before the first call: a callback may change the
            // object's components, and the record with them.
            Graphic* graphics[UiWalkRecord::kInlineGraphics];
            int graphicCount = 0;
            std::vector<Graphic*> more;  // objects with more graphics than that are rare
            for (std::size_t i = 0, n = std::min(record.graphicCount, UiWalkRecord::kInlineGraphics); i < n; ++i) {
                Graphic* g = record.graphics[i];
                if (g->IsActiveAndEnabled()) graphics[graphicCount++] = g;
            }
            for (Graphic* g : record.moreGraphics) {
                if (g->IsActiveAndEnabled()) more.push_back(g);
            }
            UiFrame frame = parent;
            if (record.rect && !root) {
                const Transform* t = o->GetTransform();
                frame = record.rect->Place(parent, t ? t->LocalScale() : Vector3{1, 1, 1});
            }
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
            for (std::size_t i = 0; i < children; ++i) {
                // Child(i) is null for a place a callback took away.
                if (const SceneObject* later = o->Child(i + 4)) __builtin_prefetch(later->Memo());
                if (const SceneObject* next = o->Child(i + 2)) PrefetchUiWalkParts(*next);
                if (SceneObject* child = o->Child(i)) Visit(child, frame, clip, false);
            }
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
// placed where the walk found it (Graphic::PlacedVertices). The placed vertices are valid
// until fn returns.
template <typename Fn>
void WalkCanvasMeshes(Canvas& canvas, Fn&& fn) {
    const float k = canvas.ScaleFactor();
    WalkCanvas(canvas, [&](Graphic& g, const UiFrame& frame, const std::optional<Rect>& clip) {
        if (!g.Visible()) return;
        const VertexHelper& local = g.Mesh(MeshContext{frame.rect, k});
        if (local.CurrentIndexCount() == 0) return;
        fn(g, PlacedMesh{g.PlacedVertices(frame), local.Indices()}, clip);
    });
}

}  // namespace engine
