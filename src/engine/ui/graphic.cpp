/*
 * Builds a graphic's mesh, decides when the kept one still holds, and places it in canvas space.
 * When the quick test in Mesh fails, CheckMesh has DescribeMesh write down what the mesh depends
 * on, and runs BuildMesh only if that differs from the last time or some part cannot describe
 * itself. `meshBuilds_` links this to the placed copy: PlacedVertices compares it with the build
 * it placed last, so a change to `mesh_` that does not count it up would leave old vertices in
 * use. Mesh has to come before PlacedVertices in a frame.
 */
#include "engine/ui/graphic.h"

#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_kind.h"

namespace engine {

void Graphic::Awake() {
    // CurrentContext takes the rectangle from this component; without one it would stay the
    // default Rect.
    if (!Owner()->GetComponent<RectTransform>()) Owner()->AddComponent<RectTransform>();
}

void Graphic::BuildMesh(VertexHelper& vh) { BuildMesh(vh, CurrentContext()); }

void Graphic::BuildMesh(VertexHelper& vh, const MeshContext& context) {
    vh.Clear();
    OnPopulateMesh(vh, context);
    const SceneObject* o = Owner();
    if (!o) return;
    const auto& components = o->Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // The kind bit takes the place of a dynamic_cast, so the static_cast below holds only
        // while that bit is set on nothing but MeshModifiers.
        if (c == this || !(UiKindAt(*o, i) & kUiMeshModifier)) continue;
        auto* modifier = static_cast<MeshModifier*>(c);
        if (c->Alive() && modifier->Enabled()) modifier->ModifyMesh(vh);
    }
}

// Keeps the list until the object's component version moves on, which is also what keeps the raw
// pointers valid. Disabled modifiers are in it, since enabling is not part of that version;
// callers test Alive and Enabled themselves.
const std::vector<MeshModifier*>& Graphic::Modifiers() {
    const SceneObject* o = Owner();
    const std::uint64_t version = o ? o->ComponentsVersion() : 0;
    if (version == modifiersVersion_) return modifiers_;
    modifiersVersion_ = version;
    modifiers_.clear();
    if (!o) return modifiers_;
    const auto& components = o->Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c != this && (UiKindAt(*o, i) & kUiMeshModifier)) modifiers_.push_back(static_cast<MeshModifier*>(c));
    }
    return modifiers_;
}

// On false the record is only partly written, and CheckMesh must not keep a mesh by it.
bool Graphic::DescribeMesh(MeshInputs& inputs, const MeshContext& context) {
    const SceneObject* o = Owner();
    // Every graphic has these; four-byte values all.
    struct Common {
        // The 64-bit version is split in halves so that every field has four bytes: 2 + 4 + 4 + 1
        // + 1 = 12 of them, 48 bytes. Padding would hold undefined bytes and could make equal
        // inputs look changed.
        std::uint32_t versionLow, versionHigh;
        Rect rect;
        Color color;
        float pixelsPerUnit;
        std::uint32_t active;  // some modifiers leave the mesh alone while their object is inactive
    };
    static_assert(sizeof(Common) == 12 * 4, "no padding");
    inputs.AddBlock(Common{static_cast<std::uint32_t>(verticesVersion_),
                           static_cast<std::uint32_t>(verticesVersion_ >> 32), context.rect, color_,
                           context.pixelsPerUnit, o && o->ActiveInHierarchy() ? 1u : 0u});
    // The dynamic type never changes: once its description was found to be its own, the same
    // answer is known by its address.
    const std::type_info* described = DescribeMeshInputs(inputs);
    // A class that merely inherits its parent's description returns the parent's type, fails the
    // comparison with its own and is built at each check.
    if (described != ownDescription_) {
        if (!described || *described != typeid(*this)) return false;
        ownDescription_ = described;
    }
    if (!o) return true;
    for (const MeshModifier* modifier : Modifiers()) {
        if (!modifier->Alive() || !modifier->Enabled()) continue;
        // Which modifiers run, in which order, is part of the mesh too.
        const std::type_info& type = typeid(*modifier);
        // The type goes in ahead of the modifier's own inputs, so swapping two modifiers of
        // different types changes the record even if their values are alike.
        inputs.Add(&type);
        const std::type_info* own = modifier->DescribeMeshInputs(inputs, *this);
        if (!own || *own != type) return false;
    }
    return true;
}

const VertexHelper& Graphic::CheckMesh(const MeshContext& context) {
    const SceneObject* o = Owner();
    const bool active = o && o->ActiveInHierarchy();
    meshInputs_.Begin();
    const bool describable = DescribeMesh(meshInputs_, context);
    const bool changed = meshInputs_.Changed();
    // Asked once per graphic, as the answer depends only on its type. A class that inherits its
    // parent's answer gets No and keeps being described.
    if (describable && versioned_ == Versioned::Unknown) {
        const std::type_info* versioned = VersionedInputs();
        versioned_ = versioned && *versioned == typeid(*this) ? Versioned::Yes : Versioned::No;
    }
    // A mesh checked with modifiers on the object is checked again at the next call whatever
    // happens: were the modifiers gone by then, the mesh they changed would otherwise pass
    // for one without them.
    checkedVersion_ = o && !Modifiers().empty() ? ~std::uint64_t{0} : verticesVersion_;
    // Noted even when the kept mesh is returned below, so that the next Mesh call with the same
    // context can take the quick way.
    checkedRect_ = context.rect;
    checkedPixelsPerUnit_ = context.pixelsPerUnit;
    checkedActive_ = active;
    if (meshKept_ && describable && !changed) return mesh_;
    BuildMesh(mesh_, context);
    // Tells PlacedVertices and the stamps handed out earlier that their mesh is out of date.
    ++meshBuilds_;
    meshKept_ = describable;
    // An incomplete record is no basis for a later comparison; with `meshKept_` false as well, the
    // next call builds again.
    if (!describable) meshInputs_.Forget();
    return mesh_;
}

namespace {
// Compares bits, not values: 0 and -0 differ, which costs one more placing, while a NaN equals
// itself and does not force one each frame.
bool SameBits(Vector2 a, Vector2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

const std::vector<UIVertex>& Graphic::PlacedVertices(const UiFrame& frame) {
    // The placed copy of a build has the build's vertex count: only the kept mesh is looked at
    // when it was built again.
    if (placedBuild_ != meshBuilds_) return PlaceWhole(frame);
    const std::size_t n = placed_.size();
    // A move or a new scale touches only x and y; colours and uvs in the placed copy are still
    // those of the build.
    if (!SameBits(placedOrigin_, frame.origin) || !SameBits(placedScale_, frame.scale)) {
        // A quad's corners are read from beside the placed copy, not from the kept mesh.
        if (n <= kSmallMesh) {
            for (std::size_t i = 0; i < n; ++i) {
                const Vector2 p = frame.ToCanvas(smallLocal_[i]);
                placed_[i].position.x = p.x;
                placed_[i].position.y = p.y;
            }
        } else {
            // Larger meshes have only their first four corners in `smallLocal_`, so the local
            // positions are read from the mesh itself.
            const std::vector<UIVertex>& local = mesh_.Vertices();
            for (std::size_t i = 0; i < n; ++i) {
                const Vector2 p = frame.ToCanvas({local[i].position.x, local[i].position.y});
                placed_[i].position.x = p.x;
                placed_[i].position.y = p.y;
            }
        }
        placedOrigin_ = frame.origin;
        placedScale_ = frame.scale;
    }
    return placed_;
}

const std::vector<UIVertex>& Graphic::PlaceWhole(const UiFrame& frame) {
    PlaceMesh(mesh_, frame, placed_);
    const std::vector<UIVertex>& local = mesh_.Vertices();
    for (std::size_t i = 0; i < local.size() && i < kSmallMesh; ++i)
        smallLocal_[i] = {local[i].position.x, local[i].position.y};
    // Build, origin and scale are noted together; PlacedVertices trusts the copy only while all
    // three match.
    placedBuild_ = meshBuilds_;
    placedOrigin_ = frame.origin;
    placedScale_ = frame.scale;
    return placed_;
}

void PlaceMesh(const VertexHelper& local, const UiFrame& frame, std::vector<UIVertex>& out) {
    const std::vector<UIVertex>& from = local.Vertices();
    out.resize(from.size());
    for (std::size_t i = 0, n = from.size(); i < n; ++i) {
        UIVertex v = from[i];
        // Only x and y go through the frame; z stays as the mesh pass left it.
        const Vector2 p = frame.ToCanvas({v.position.x, v.position.y});
        v.position.x = p.x;
        v.position.y = p.y;
        out[i] = v;
    }
}

Canvas* Graphic::GetCanvas() const { return Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr; }

// Without a RectTransform the rectangle is the default one, and off a canvas one unit counts as
// one pixel.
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
    // Corners run clockwise from the top left. With y up, YMax is the top edge, where v is 0: a
    // rectangle at (-50, -10), 100 wide and 20 high, starts at (-50, 10) with uv (0, 0) and has
    // (50, -10) with uv (1, 1) as its third corner.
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
