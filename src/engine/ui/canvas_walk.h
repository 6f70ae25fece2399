#pragma once
// The walk that drawing and hit-testing share: the root canvases in drawing order (sorting
// order, then hierarchy), and below each every graphic in hierarchy order with its placement
// and the clip of the rect masks above it (canvas space), skipping inactive objects.

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"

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
        void Visit(SceneObject* o, const UiFrame& parent, std::optional<Rect> clip, bool root) {
            if (!o->ActiveInHierarchy() || o->DestroyPending()) return;
            // One look at each component, by exact type where that settles it: the walk runs
            // over every UI object every frame, and failed casts are what it would spend on.
            const RectTransform* rt = nullptr;
            bool masked = false;
            Graphic* graphics[4];
            int graphicCount = 0;
            std::vector<Graphic*> more;  // objects with more graphics than that are rare
            for (const auto& c : o->Components()) {
                const Component& component = *c;
                const std::type_info& type = typeid(component);
                if (type == typeid(Transform)) continue;
                if (type == typeid(RectTransform)) {
                    if (!rt && c->Alive()) rt = static_cast<const RectTransform*>(c.get());
                } else if (type == typeid(RectMask2D)) {
                    masked = masked || (c->Alive() && c->Enabled());
                } else if (auto* g = dynamic_cast<Graphic*>(c.get()); g && c->Alive() && g->IsActiveAndEnabled()) {
                    if (graphicCount < 4) graphics[graphicCount++] = g;
                    else more.push_back(g);
                }
            }
            UiFrame frame = parent;
            if (rt && !root) frame = rt->Place(parent);
            if (masked) clip = IntersectClip(clip, frame.CanvasRect());
            for (int i = 0; i < graphicCount; ++i) fn(*graphics[i], frame, clip);
            for (Graphic* g : more) fn(*g, frame, clip);
            for (std::size_t i = 0; i < o->ChildCount(); ++i) Visit(o->Child(i), frame, clip, false);
        }
    };
    Walker w{fn};
    w.Visit(canvas.Owner(), canvas.RootFrame(), std::nullopt, true);
}

}  // namespace engine
