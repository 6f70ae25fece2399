/*
 * Moves glyph quads already in the mesh so that each line runs downwards as a column. DoModify
 * works out the two pitches and the first glyph's centre from the font size and the rectangle,
 * then walks the generator's lines and hands each character to modifyText. Those figures travel in
 * member fields, so modifyText places glyphs correctly only after DoModify has set them.
 */
#include "ui/virtical_text.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

const std::type_info* VirticalText::DescribeMeshInputs(engine::MeshInputs& inputs,
                                                       const engine::Graphic& graphic) const {
    if (const auto* text = GetComponent<engine::Text>(); text && text != &graphic) return nullptr;
    inputs.Add(spacing);
    return &typeid(VirticalText);
}

void VirticalText::DoModify(engine::VertexHelper& vh) {
    const auto* text = GetComponent<engine::Text>();
    const auto* rt = GetComponent<engine::RectTransform>();
    if (!text || !rt) return;
    const int fontSize = text->fontSize;
    lineSpacing = text->lineSpacing * static_cast<float>(fontSize);
    textSpacing = spacing * static_cast<float>(fontSize);
    const engine::Vector2 size = rt->Size();
    // Half a font size inside the edge: width 200 and size 20 give 90, while an odd size of 25
    // takes off 12, as the division is whole.
    xOffset = size.x * 0.5f - static_cast<float>(fontSize / 2);
    yOffset = size.y * 0.5f - static_cast<float>(fontSize / 2);
    const engine::TextGenerator& gen = text->CachedTextGenerator();
    const auto& lines = gen.Lines();
    const int visible = gen.CharacterCountVisible();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const int first = lines[l].startCharIdx;
        // A line followed by another stops two before the next line's first character (the
        // one just before it, its line feed, stays where it is).
        const int end = l + 1 < lines.size() ? lines[l + 1].startCharIdx - 1 : visible;
        for (int i = first, j = 0; i < end; ++i, ++j) modifyText(vh, i, j, static_cast<int>(l));
    }
}

void VirticalText::modifyText(engine::VertexHelper& vh, int i, int charYPos, int charXPos) {
    // Characters without a full quad in the mesh are skipped.
    if (4 * i + 3 >= vh.CurrentVertCount()) return;
    engine::UIVertex v[4];
    for (int k = 0; k < 4; ++k) vh.PopulateUIVertex(v[k], 4 * i + k);
    const engine::Vector3 centre = (v[0].position + v[2].position) * 0.5f;
    const engine::Vector3 target{xOffset - static_cast<float>(charXPos) * lineSpacing,
                                 yOffset - static_cast<float>(charYPos) * textSpacing, 0};
    // One shift for all four corners keeps the glyph's shape and size.
    const engine::Vector3 d = target - centre;
    for (int k = 0; k < 4; ++k) {
        v[k].position = v[k].position + d;
        vh.SetUIVertex(v[k], 4 * i + k);
    }
}
