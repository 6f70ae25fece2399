#pragma once
// VirticalText: lays a text's characters out in columns: each line of the text becomes a
// column read top to bottom, the first line rightmost and each next one `lineSpacing` to its
// left, characters `textSpacing` apart. Glyphs are moved, not turned.

#include "engine/ui/mesh_modifier.h"

namespace engine {
class Graphic;
class Text;
}  // namespace engine

class VirticalText : public engine::MeshModifier {
public:
    float spacing = 1;  // character pitch in font sizes
    // Worked out on each pass.
    float lineSpacing = 0;
    float textSpacing = 0;
    float xOffset = 0;
    float yOffset = 0;

    void ModifyMesh(engine::VertexHelper& vh) override {
        if (IsActiveAndEnabled()) DoModify(vh);
    }
    // The text's size, spacing and layout are inputs of the text's mesh.
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic& graphic) const override;
    void DoModify(engine::VertexHelper& vh);
    void modifyText(engine::VertexHelper& vh, int i, int charYPos, int charXPos);
};
