#pragma once
// Underline: a mesh modifier on a text that colours every glyph with a four-corner gradient
// (colour 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right), shifts glyphs by an extra
// spacing per character and per line, and draws underline bands below whole lines or chosen
// character ranges. The bands are part of the text's own mesh, drawn with its font texture
// sampled at the middle of the "*" glyph.
//
// Positions of the text generator are in its pixels; the mesh is in canvas units, so they are
// divided by the text's pixels per unit.

#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/ui_vertex.h"

namespace engine {
class Graphic;
class Text;
}  // namespace engine

namespace UIUtil {

class Underline : public engine::MeshModifier {
public:
    bool useGradientColor = false;
    engine::Color gradientColor1 = engine::Color::White();
    engine::Color gradientColor2 = engine::Color::White();
    engine::Color gradientColor3 = engine::Color::White();
    engine::Color gradientColor4 = engine::Color::White();
    bool useAlign = false;
    float wordSpace = 0;
    float lineSpace = 0;
    bool useUnderline = false;
    bool ignoreBreakSign = true;
    bool lineHeightJustify = true;
    float lineOffset = 0;
    engine::Color lineColor = engine::Color::White();
    bool lineAlignToMiddle = false;
    bool useCustomLineIndexArray = false;
    // Inclusive character ranges, each [a, b] in either order.
    std::vector<std::vector<int>> customLineIndexArray;

    float LineHeight() const { return lineHeight_; }
    void SetLineHeight(float h) {
        lineHeight_ = h;
        halfLineHeight_ = h * 0.5f;
    }

    void Awake() override;
    void ModifyMesh(engine::VertexHelper& vh) override;
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic& graphic) const override;
    // Puts the "*" glyph into the font's texture at the text's size.
    void OnFontMaterialChanged();

    // The steps of a pass, public for the tests that check them one by one.
    engine::Vector2 GetUnderlineCharUV();
    void SetGradientColors(int i, int j);
    void DoAlign(int i, int j, float offx, float offy);
    int GetCharInLineIndex(int charIndex) const;
    void DrawAllLinesLine(engine::VertexHelper& vh);
    void DrawCustomLine(engine::VertexHelper& vh);
    float GetLineBottomY(int lineIndex) const;
    engine::Vector2 GetCharCursorPos(int charIdx, float firstCharOff) const;
    void AddUnderlineVertTriangle(engine::VertexHelper& vh, int startIndex, int endIndex, float firstCharOff,
                                  float bottomY, engine::Vector2 uv0);

private:
    engine::Text* TextOf() const;

    float lineHeight_ = 1.5f;
    float halfLineHeight_ = 0.75f;
    // Working state of a pass.
    const engine::Text* text_ = nullptr;
    float pixelsPerUnit_ = 1;
    std::vector<char32_t> chars_;
    int visible_ = 0;
    std::vector<engine::UIVertex> verts_;
    engine::Color32 gradient_[6]{};
    engine::UIVertex band_[6]{};
};

}  // namespace UIUtil
