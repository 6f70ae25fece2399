#pragma once
// PolygonImage: beside a simple sprite image, draws the sprite's own polygon mesh instead of
// its rectangle, stretched over the image's rectangle. Images of other types, sprites without
// a polygon (or with a plain two-triangle one) and meshes another modifier already changed
// (not the 4 corners) are left as they are.

#include <vector>

#include "engine/ui/mesh_modifier.h"
#include "engine/ui/ui_vertex.h"

namespace engine {
class Graphic;
class Image;
class RectTransform;
}  // namespace engine

class PolygonImage : public engine::MeshModifier {
public:
    void ModifyMesh(engine::VertexHelper& vh) override {
        if (IsActiveAndEnabled()) DoModify(vh);
    }
    // The image's type, sprite and colour are inputs of the image's mesh.
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic& graphic) const override;
    void DoModify(engine::VertexHelper& vh);

private:
    engine::Image* image_ = nullptr;
    engine::RectTransform* rect_ = nullptr;
    std::vector<engine::UIVertex> verts_;
    std::vector<int> indices_;
};
