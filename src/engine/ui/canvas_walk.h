#pragma once
// The walk that drawing and hit-testing share: the root canvases in drawing order (sorting
// order, then hierarchy), and below each every graphic in hierarchy order with its placement
// and the clip of the rect masks above it (canvas space), skipping inactive objects.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/kept_child_frames.h"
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
    // The frames of the children, kept while the walk of meshes goes through them (not part of
    // what is worked out from the components).
    std::unique_ptr<KeptChildFrames> keptChildren;
};

static_assert(KeptChildFrame::kGraphics == UiWalkRecord::kInlineGraphics);

namespace canvas_walk_detail {
// The key of the walk's memos.
inline constexpr char kPass = 0;
// Works the record out again (and keeps it on the object).
const UiWalkRecord& Rebuild(const SceneObject& o);
}  // namespace canvas_walk_detail

// The kept frames of `o`'s children, made on the first ask; null when `o` has no record of
// the walk.
inline KeptChildFrames* KeptChildFramesOf(const SceneObject& o) {
    ObjectMemo* memo = o.Memo();
    if (!memo || memo->pass != &canvas_walk_detail::kPass) return nullptr;
    auto* record = static_cast<UiWalkRecord*>(memo);
    if (!record->keptChildren) record->keptChildren = std::make_unique<KeptChildFrames>();
    return record->keptChildren.get();
}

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
    // A record behind its object's components may name graphics that are gone.
    if (!record || record->version != o.ComponentsVersion()) return;
    __builtin_prefetch(o.GetTransform());
    __builtin_prefetch(record->rect);
    for (std::size_t i = 0, n = std::min(record->graphicCount, UiWalkRecord::kInlineGraphics); i < n; ++i)
        record->graphics[i]->PrefetchForFrame();
}

// A graphic's mesh for the frame: its vertices in canvas space and the triangles over them.
struct PlacedMesh {
    const std::vector<UIVertex>& vertices;
    const std::vector<std::uint32_t>& indices;
};

namespace canvas_walk_detail {

// The walk of one canvas: fn(Graphic&, const UiFrame&, clip) for every enabled graphic, or,
// with Meshes, fn(Graphic&, const PlacedMesh&, clip) for every visible one with a mesh.
//
// The walk of meshes keeps, on an object with many children, what it placed of its plain
// children (KeptChildFrames): while such a child is the same object, placed from the same
// values within a parent frame of the same rectangle and scale and the same pixel size, its
// frame is the kept one moved with the parent's origin (the same sums as placing it anew),
// and a graphic whose kept-mesh stamp still holds is handed its kept mesh placed there,
// without going through the object's record, its placement and the graphic's mesh check.
// Everything a full visit looks at first (activation, the component list, each graphic's
// enabled state) is looked at as in a full visit, and the kept frames are looked up anew
// for every child: the callback may change anything.
template <bool Meshes, typename Fn>
struct Walker {
    Fn& fn;
    float k = 1;  // the canvas's scale factor, for the walk of meshes

    // Where a child's kept frame lives: its parent and its index there. The entry is looked up
    // anew whenever it is wanted, never held over a callback.
    struct Slot {
        const SceneObject* parent = nullptr;
        std::size_t index = 0;
        KeptChildFrame* entry = nullptr;  // where it was at `moves`
        std::uint64_t moves = 0;
    };
    static KeptChildFrame* EntryAt(const Slot& slot) {
        if (!slot.parent) return nullptr;
        if (slot.moves == KeptChildFrames::moves) return slot.entry;
        KeptChildFrames* kept = KeptChildFramesOf(*slot.parent);
        return kept && slot.index < kept->entries.size() ? &kept->entries[slot.index] : nullptr;
    }
    // The stamp of `g`'s kept mesh in the entry of `slot`, if that entry keeps `o` with `g` in
    // place `at` and `o`'s components are still those it was kept with.
    static Graphic::KeptMeshStamp* StampAt(const Slot& slot, const SceneObject& o, const Graphic& g, std::size_t at) {
        KeptChildFrame* entry = EntryAt(slot);
        if (!entry || entry->object != &o || o.ComponentsVersion() != entry->componentsVersion ||
            at >= entry->graphicCount || entry->graphics[at] != &g)
            return nullptr;
        return &entry->stamps[at];
    }

    // The enabled ones of the first `n` of `list` into `out`, with their places in `list`; how many.
    static int Enabled(Graphic* const* list, std::size_t n, Graphic** out, unsigned char* places) {
        int count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (list[i]->IsActiveAndEnabled()) {
                places[count] = static_cast<unsigned char>(i);
                out[count++] = list[i];
            }
        }
        return count;
    }

    void Visit(SceneObject* o, const UiFrame& parent, const std::optional<Rect>& clip, bool root, Slot slot = {}) {
        if (!o->ActiveInHierarchy() || o->DestroyPending()) return;
        const UiWalkRecord& record = UiWalkRecordOf(*o);
        bool masked = false;
        for (const Component* mask : record.masks) masked = masked || mask->Enabled();
        // The graphics to call, taken before the first call: a callback may change the
        // object's components, and the record with them.
        Graphic* graphics[UiWalkRecord::kInlineGraphics];
        unsigned char places[UiWalkRecord::kInlineGraphics];
        const int graphicCount =
            Enabled(record.graphics, std::min(record.graphicCount, UiWalkRecord::kInlineGraphics), graphics, places);
        std::vector<Graphic*> more;  // objects with more graphics than that are rare
        for (Graphic* g : record.moreGraphics) {
            if (g->IsActiveAndEnabled()) more.push_back(g);
        }
        UiFrame frame = parent;
        KeptChildFrame* keep = EntryAt(slot);
        if (record.rect && !root) {
            const Transform* t = o->GetTransform();
            const Vector3 scale = t ? t->LocalScale() : Vector3{1, 1, 1};
            Vector2 at;
            frame = record.rect->Place(parent, scale, at);
            if (keep) {
                if (t && record.masks.empty() && record.moreGraphics.empty() && o->ChildCount() == 0)
                    keep->Keep(*o, *record.rect, *t, record.graphics, record.graphicCount, at, frame);
                else keep->Forget();
            }
        } else if (keep) {
            keep->Forget();
        }
        if (masked) {
            const std::optional<Rect> inner = IntersectClip(clip, frame.CanvasRect());
            Below(o, frame, inner, graphics, places, graphicCount, more, slot);
        } else {
            Below(o, frame, clip, graphics, places, graphicCount, more, slot);
        }
    }
    void Below(SceneObject* o, const UiFrame& frame, const std::optional<Rect>& clip, Graphic* const* graphics,
               const unsigned char* places, int graphicCount, const std::vector<Graphic*>& more, const Slot& slot) {
        for (int i = 0; i < graphicCount; ++i) Draw(*o, *graphics[i], frame, clip, slot, places[i]);
        for (Graphic* g : more) Draw(*o, *g, frame, clip, {}, 0);
        const std::size_t children = o->ChildCount();
        if constexpr (Meshes) {
            if (children >= KeptChildFrames::kLeast) return KeptChildren(o, frame, clip, children);
        }
        for (std::size_t i = 0; i < children; ++i) {
            // Child(i) is null for a place a callback took away.
            if (const SceneObject* later = o->Child(i + 4)) __builtin_prefetch(later->Memo());
            if (const SceneObject* next = o->Child(i + 2)) PrefetchUiWalkParts(*next);
            if (SceneObject* child = o->Child(i)) Visit(child, frame, clip, false);
        }
    }
    // One graphic of `o`; `slot` and `at` say where its kept-mesh stamp may be.
    void Draw(const SceneObject& o, Graphic& g, const UiFrame& frame, const std::optional<Rect>& clip, const Slot& slot,
              std::size_t at) {
        if constexpr (Meshes) {
            if (!g.Visible()) return;
            Graphic::KeptMeshStamp* stamp = StampAt(slot, o, g, at);
            if (stamp && g.Stamped(*stamp)) {
                if (!stamp->empty) fn(g, PlacedMesh{g.PlacedVertices(frame), g.KeptIndices()}, clip);
                return;
            }
            const VertexHelper& local = g.Mesh(MeshContext{frame.rect, k});
            if (stamp) *stamp = g.StampKeptMesh();
            if (local.CurrentIndexCount() == 0) return;
            fn(g, PlacedMesh{g.PlacedVertices(frame), local.Indices()}, clip);
        } else {
            (void)o, (void)slot, (void)at;
            fn(g, frame, clip);
        }
    }
    void KeptChildren(SceneObject* o, const UiFrame& frame, const std::optional<Rect>& clip, std::size_t children) {
        KeptChildFrames* kept = KeptChildFramesOf(*o);
        if (kept) kept->Begin(frame, k, children);
        std::uint64_t moves = KeptChildFrames::moves;
        for (std::size_t i = 0; i < children; ++i) {
            SceneObject* child = o->Child(i);
            if (!child) continue;
            // Looked up again when any kept frames were made, freed or resized meanwhile: a
            // callback may have changed the object's record, or walked it itself.
            if (moves != KeptChildFrames::moves) {
                kept = KeptChildFramesOf(*o);
                moves = KeptChildFrames::moves;
            }
            if (!kept || i >= kept->entries.size() || !kept->Matches(frame, k)) {
                Visit(child, frame, clip, false);
                continue;
            }
            KeptChildFrame& entry = kept->entries[i];
            const Slot slot{o, i, &entry, KeptChildFrames::moves};
            if (i + 2 < kept->entries.size()) kept->entries[i + 2].Prefetch();
            if (!entry.Holds(*child)) {
                Visit(child, frame, clip, false, slot);
                continue;
            }
            // As in a full visit: the enabled graphics taken before the first call.
            Graphic* graphics[KeptChildFrame::kGraphics];
            unsigned char places[KeptChildFrame::kGraphics];
            const int graphicCount = Enabled(entry.graphics, entry.graphicCount, graphics, places);
            const UiFrame placed = entry.FrameIn(frame);
            for (int g = 0; g < graphicCount; ++g) Draw(*child, *graphics[g], placed, clip, slot, places[g]);
        }
    }
};

}  // namespace canvas_walk_detail

// fn(Graphic&, const UiFrame&, const std::optional<Rect>& clip) for every enabled graphic.
template <typename Fn>
void WalkCanvas(Canvas& canvas, Fn&& fn) {
    canvas_walk_detail::Walker<false, Fn> w{fn};
    w.Visit(canvas.Owner(), canvas.RootFrame(), std::nullopt, true);
}

// The frame's meshes: fn(Graphic&, const PlacedMesh&, const std::optional<Rect>& clip) for
// every visible graphic with a mesh, in the walk's order: its kept mesh (Graphic::Mesh)
// placed where the walk found it (Graphic::PlacedVertices). The placed vertices are valid
// until fn returns.
template <typename Fn>
void WalkCanvasMeshes(Canvas& canvas, Fn&& fn) {
    canvas_walk_detail::Walker<true, Fn> w{fn, canvas.ScaleFactor()};
    w.Visit(canvas.Owner(), canvas.RootFrame(), std::nullopt, true);
}

}  // namespace engine
