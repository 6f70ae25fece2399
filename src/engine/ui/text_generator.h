#pragma once
// TextGenerator: lays a UTF-8 text out in a rectangle with a font and gives the glyph quads
// with the character and line lists that mesh modifiers read.
//
// Everything is in generator pixels (canvas units × scaleFactor), y up, from the rectangle's
// pivot. Lines break at '\n'; with Wrap, also where the next character would cross the right
// edge: after the last space of the line, else before a CJK character (they break anywhere),
// else before the character that does not fit. A no-break space (U+00A0) is no break. With
// Truncate, lines that do not fit the height in full are left out. Every laid-out character
// has one quad (spaces and line feeds an empty one), so quad q is character q.

#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/ui/ui_vertex.h"

namespace engine {

class Font;
class FontFace;
struct GlyphInfo;

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    Font* font = nullptr;
    int fontSize = 14;  // canvas units
    float lineSpacing = 1;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 generationExtents{};  // the rectangle's size, in pixels
    Vector2 pivot{0.5f, 0.5f};
    float scaleFactor = 1;
    Color32 color{};
};

struct UICharInfo {
    Vector2 cursorPos{};  // pen position on the baseline
    float charWidth = 0;  // advance
};

struct UILineInfo {
    int startCharIdx = 0;
    int height = 0;
    float topY = 0;
};

class TextGenerator {
public:
    // Lays the text out; false (and nothing laid out) without a font.
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    // The same, with the glyph quads appended to `out` (positions × `outScale`) instead of
    // kept in Verts(): a graphic's mesh pass writes them straight into its mesh.
    bool Populate(std::string_view text, const TextGenerationSettings& settings, std::vector<UIVertex>& out,
                  float outScale);

    const std::vector<UIVertex>& Verts() const { return verts_; }
    const std::vector<UICharInfo>& Characters() const { return chars_; }
    const std::vector<UILineInfo>& Lines() const { return lines_; }
    int CharacterCountVisible() const { return static_cast<int>(chars_.size()); }
    // The pixel size the font was drawn at (fontSize × scaleFactor).
    int PixelSize() const { return pixelSize_; }
    // The face of the font at that size (null before the first layout with a font).
    FontFace* Face() const { return face_; }
    // Width of the widest line and height of all lines, in pixels.
    Vector2 Extents() const { return extents_; }

private:
    std::vector<char32_t> codes_;
    std::vector<float> advances_;
    std::vector<const GlyphInfo*> glyphs_;
    std::vector<int> lineStarts_;
    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> chars_;
    std::vector<UILineInfo> lines_;
    int pixelSize_ = 0;
    FontFace* face_ = nullptr;
    Vector2 extents_{};
};

// The code points of a UTF-8 text; a malformed sequence reads as U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace engine
