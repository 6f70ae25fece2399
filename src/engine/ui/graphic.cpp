#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_kind.h"

namespace engine {

void Graphic::Awake() {
    if (!Owner()->GetComponent<RectTransform>()) Owner()->AddComponent<RectTransform>();
}

void Graphic::BuildMesh(VertexHelper& vh) { BuildMesh(vh, CurrentContext()); }

void Graphic::BuildMesh(VertexHelper& vh, const MeshContext& context) {
    vh.Clear();
    OnPopulateMesh(vh, context);
    const SceneObject* o = Owner();
    if (!o) return;
    for (const auto& c : o->Components()) {
        if (c.get() == this || !(UiKindOf(*c) & kUiMeshModifier)) continue;
        auto* modifier = static_cast<MeshModifier*>(c.get());
        if (c->Alive() && modifier->Enabled()) modifier->ModifyMesh(vh);
    }
}

Canvas* Graphic::GetCanvas() const { return Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr; }

MeshContext Graphic::CurrentContext() const {
    MeshContext context;
    if (const auto* rt = GetComponent<RectTransform>()) context.rect = rt->GetRect();
    if (const Canvas* canvas = GetCanvas()) context.pixelsPerUnit = canvas->ScaleFactor();
    return context;
}

void Graphic::OnPopulateMesh(VertexHelper& vh, const MeshContext& context) {
    const Rect& r = context.rect;
    const Color32 c = ToColor32(color_);
    UIVertex q[4];
    const float xs[4] = {r.x, r.XMax(), r.XMax(), r.x};
    const float ys[4] = {r.YMax(), r.YMax(), r.y, r.y};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        q[i].position = {xs[i], ys[i], 0};
        q[i].color = c;
        q[i].uv0 = {us[i], vs[i]};
    }
    vh.AddUIVertexQuad(q);
}

}  // namespace engine
