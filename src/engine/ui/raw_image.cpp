/*
 * Builds the single textured quad of a raw image, and describes the inputs of that mesh so an
 * unchanged one can be kept.
 */
#include "engine/ui/raw_image.h"

namespace engine {

const std::type_info* RawImage::DescribeMeshInputs(MeshInputs& inputs) const {
    Graphic::DescribeMeshInputs(inputs);
    // OnPopulateMesh reads this beyond the base's inputs; left out, a changed rectangle could keep
    // the old mesh.
    inputs.Add(uvRect_);
    return &typeid(RawImage);
}

void RawImage::OnPopulateMesh(VertexHelper& vh, const MeshContext& context) {
    const Rect& r = context.rect;
    const Color32 c = ToColor32(GetColor());
    // uvRect counts from the bottom; the mesh's coordinates count from the top row.
    const float u0 = uvRect_.x, u1 = uvRect_.XMax();
    // With y 0 and height 0.25, vTop is 0.75 and vBottom 1.
    const float vTop = 1 - uvRect_.YMax(), vBottom = 1 - uvRect_.y;
    UIVertex q[4];
    q[0].position = {r.x, r.YMax(), 0};
    q[0].uv0 = {u0, vTop};
    q[1].position = {r.XMax(), r.YMax(), 0};
    q[1].uv0 = {u1, vTop};
    q[2].position = {r.XMax(), r.y, 0};
    q[2].uv0 = {u1, vBottom};
    q[3].position = {r.x, r.y, 0};
    q[3].uv0 = {u0, vBottom};
    for (UIVertex& v : q) v.color = c;
    vh.AddUIVertexQuad(q);
}

}  // namespace engine
