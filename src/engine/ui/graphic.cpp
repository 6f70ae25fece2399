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

const std::type_info* Graphic::DescribeMeshInputs(MeshInputs&) const { return &typeid(Graphic); }

const std::vector<MeshModifier*>& Graphic::Modifiers() {
    const SceneObject* o = Owner();
    const std::uint64_t version = o ? o->ComponentsVersion() : 0;
    if (version == modifiersVersion_) return modifiers_;
    modifiersVersion_ = version;
    modifiers_.clear();
    if (!o) return modifiers_;
    for (const auto& c : o->Components()) {
        if (c.get() != this && (UiKindOf(*c) & kUiMeshModifier)) modifiers_.push_back(static_cast<MeshModifier*>(c.get()));
    }
    return modifiers_;
}

bool Graphic::DescribeMesh(MeshInputs& inputs, const MeshContext& context) {
    inputs.Add(context.rect);
    inputs.Add(context.pixelsPerUnit);
    inputs.Add(color_);
    inputs.Add(verticesVersion_);
    const std::type_info* described = DescribeMeshInputs(inputs);
    if (!described || *described != typeid(*this)) return false;
    const SceneObject* o = Owner();
    if (!o) return true;
    // Some modifiers leave the mesh alone while their object is inactive.
    inputs.Add(o->ActiveInHierarchy());
    for (const MeshModifier* modifier : Modifiers()) {
        if (!modifier->Alive() || !modifier->Enabled()) continue;
        // Which modifiers run, in which order, is part of the mesh too.
        const std::type_info& type = typeid(*modifier);
        inputs.Add(&type);
        const std::type_info* own = modifier->DescribeMeshInputs(inputs, *this);
        if (!own || *own != type) return false;
    }
    return true;
}

const VertexHelper& Graphic::Mesh(const MeshContext& context) {
    meshInputs_.Begin();
    const bool describable = DescribeMesh(meshInputs_, context);
    const bool changed = meshInputs_.Changed();
    if (meshKept_ && describable && !changed) return mesh_;
    BuildMesh(mesh_, context);
    ++meshBuilds_;
    meshKept_ = describable;
    if (!describable) meshInputs_.Forget();
    return mesh_;
}

const VertexHelper& Graphic::PlacedMesh(const UiFrame& frame, float pixelsPerUnit) {
    const VertexHelper& local = Mesh(MeshContext{frame.rect, pixelsPerUnit});
    const bool sameMesh = placedBuild_ == meshBuilds_;
    if (sameMesh && frame.origin == placedFrame_.origin && frame.scale == placedFrame_.scale) return placed_;
    if (!sameMesh) {
        placed_ = local;
        placedBuild_ = meshBuilds_;
    }
    placedFrame_ = frame;
    // Only the positions differ from the local mesh.
    const UIVertex* from = local.Vertices().data();
    std::vector<UIVertex>& to = placed_.MutableVertices();
    for (std::size_t i = 0, n = to.size(); i < n; ++i) {
        const Vector2 p = frame.ToCanvas({from[i].position.x, from[i].position.y});
        to[i].position.x = p.x;
        to[i].position.y = p.y;
    }
    return placed_;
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
