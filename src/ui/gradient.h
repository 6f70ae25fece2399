#pragma once
// Vertical two-colour gradients over a graphic's mesh: every vertex takes the colour between
// `bottomColor` (the mesh's lowest y) and `topColor` (its highest y) by its height, in place
// of its own. A mesh with no height takes `topColor` everywhere.
//   CustomGradient  works on the mesh's vertices in place
//   Gradient        works on the mesh as a triangle list and rebuilds the mesh from it

#include <vector>

#include "engine/core/color.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/ui_vertex.h"

namespace UIUtil {

// The colour a vertex at `y` gets between `bottom` and `top`.
engine::Color32 GradientColor(const engine::Color& bottom, const engine::Color& top, float lowest, float highest,
                              float y);

class CustomGradient : public engine::MeshModifier {
public:
    engine::Color topColor = engine::Color::White();
    engine::Color bottomColor = engine::Color::Black();

    void ModifyMesh(engine::VertexHelper& vh) override;
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic&) const override;
};

class Gradient : public engine::MeshModifier {
public:
    engine::Color topColor = engine::Color::White();
    engine::Color bottomColor = engine::Color::Black();

    void ModifyMesh(engine::VertexHelper& vh) override;
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic&) const override;
    void ApplyGradient(std::vector<engine::UIVertex>& list, int start, int end) { DoGradient(list, start, end); }

private:
    void DoGradient(std::vector<engine::UIVertex>& list, int start, int end);
    std::vector<engine::UIVertex> stream_;
};

}  // namespace UIUtil
