/*
 * Post-processes a text's mesh: it can space out characters and lines, colour character corners
 * and add underline bands. ModifyMesh pulls the mesh out as a flat triangle list, edits it in
 * verts_, lets the drawing methods append their bands there and writes the whole list back. Six
 * vertices in a row form one quad, and quad q is taken as character q of the text's cached layout.
 * ModifyMesh also fills the state shared during a pass (text_, pixelsPerUnit_, visible_, chars_),
 * so the helpers that measure lines and characters depend on it having run first.
 */
#include "ui/underline.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_generator.h"

namespace UIUtil {

using engine::Color32;
using engine::ToColor32;
using engine::UIVertex;
using engine::Vector2;

engine::Text* Underline::TextOf() const { return GetComponent<engine::Text>(); }

void Underline::Awake() {
    // Replaces any line colour set earlier with the text's own; a different colour has to be set
    // after this.
    if (const engine::Text* t = TextOf()) lineColor = t->GetColor();
    for (UIVertex& v : band_) v = UIVertex::Simple();
}

void Underline::OnFontMaterialChanged() { GetUnderlineCharUV(); }

Vector2 Underline::GetUnderlineCharUV() {
    // During a pass text_ is set; outside one the text is looked up on the object.
    const engine::Text* t = text_ ? text_ : TextOf();
    engine::Font* font = t ? t->GetFont().get() : nullptr;
    const int size = t ? t->CachedTextGenerator().PixelSize() : 0;
    if (!font || size <= 0) {
        engine::Log::Warning("GetCharacterInfo failed");
        // Failure is only logged: callers go on and draw the band with this coordinate.
        return {0, 0};
    }
    const engine::GlyphInfo& g = font->Face(size).Glyph(U'*');
    if (!g.hasInk()) {
        engine::Log::Warning("GetCharacterInfo failed");
        return {0, 0};
    }
    // All corners of a band get this single point, the middle of the '*' glyph, so the band is
    // evenly coloured and can share the text's font texture. Corners (0.2, 0.4) and (0.3, 0.5)
    // give (0.25, 0.45).
    return (g.uvTopLeft + g.uvBottomRight) * 0.5f;
}

// `i` is the first vertex of a quad and `j` its corner from 0 to 5, which also indexes the
// gradient.
void Underline::SetGradientColors(int i, int j) {
    const auto k = static_cast<std::size_t>(i + j);
    if (k < verts_.size()) verts_[k].color = gradient_[j];
}

void Underline::DoAlign(int i, int j, float offx, float offy) {
    const auto k = static_cast<std::size_t>(i + j);
    if (k >= verts_.size()) return;
    verts_[k].position.x += offx;
    verts_[k].position.y += offy;
}

int Underline::GetCharInLineIndex(int c) const {
    if (!text_) return -1;
    const auto& lines = text_->CachedTextGenerator().Lines();
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i + 1 < n; ++i) {
        if (lines[static_cast<std::size_t>(i)].startCharIdx <= c &&
            c < lines[static_cast<std::size_t>(i + 1)].startCharIdx)
            return i;
    }
    const int chars = static_cast<int>(text_->CachedTextGenerator().Characters().size());
    if (n > 0 && c >= lines.back().startCharIdx && c < chars) return n - 1;
    return -1;
}

float Underline::GetLineBottomY(int line) const {
    const auto& lines = text_->CachedTextGenerator().Lines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
    const engine::UILineInfo& l = lines[static_cast<std::size_t>(line)];
    const float h = static_cast<float>(l.height);
    // The line's bottom edge or, with lineAlignToMiddle, its middle, in local units. topY 40,
    // height 20 and offset 2 at 2 pixels per unit give 9, or 14 for the middle.
    float y = (l.topY - (lineAlignToMiddle ? h * 0.5f : h) - lineOffset) / pixelsPerUnit_;
    // The same shift ModifyMesh gives the line's characters, so the band stays with them.
    if (useAlign) y += lineSpace * static_cast<float>(line);
    return y;
}

Vector2 Underline::GetCharCursorPos(int i, float firstCharOff) const {
    const auto& chars = text_->CachedTextGenerator().Characters();
    if (i < 0 || i >= static_cast<int>(chars.size())) return {};
    Vector2 p = chars[static_cast<std::size_t>(i)].cursorPos / pixelsPerUnit_;
    // firstCharOff is wordSpace times the line's first index, which makes the shift count from the
    // line's start: character 7 in a line starting at 5 with wordSpace 3 moves by 21 - 15 = 6.
    if (useAlign) p.x += wordSpace * static_cast<float>(i) - firstCharOff;
    return p;
}

void Underline::AddUnderlineVertTriangle(engine::VertexHelper&, int start, int end, float firstCharOff, float bottomY,
                                         Vector2 uv) {
    // Leaves a closing line break out of the band. chars_ holds the decoded text only when this
    // option is on, and its size is checked before the lookup.
    if (ignoreBreakSign && end >= 0 && end < static_cast<int>(chars_.size()) &&
        chars_[static_cast<std::size_t>(end)] == U'\n')
        end -= 1;
    // A line holding nothing but its break ends up here and gets no band.
    if (end < start) return;
    const auto& chars = text_->CachedTextGenerator().Characters();
    if (start < 0 || end >= static_cast<int>(chars.size())) return;
    const float left = GetCharCursorPos(start, firstCharOff).x;
    const float top = bottomY + (lineHeightJustify ? halfLineHeight_ : 0);
    const float bottom = top - lineHeight_;
    // The last character is included: its left edge plus its width.
    const float right =
        GetCharCursorPos(end, firstCharOff).x + chars[static_cast<std::size_t>(end)].charWidth / pixelsPerUnit_;
    const Color32 c = ToColor32(lineColor);
    // Two triangles sharing the diagonal from top left to bottom right, in the six-vertex form
    // verts_ uses.
    const Vector2 at[6] = {{left, top}, {right, top}, {right, bottom}, {left, top}, {right, bottom}, {left, bottom}};
    for (int k = 0; k < 6; ++k) {
        band_[k].position = {at[k].x, at[k].y, 0};
        band_[k].color = c;
        band_[k].uv0 = uv;
        // Appended behind the text's own vertices; ModifyMesh hands them over together.
        verts_.push_back(band_[k]);
    }
}

void Underline::DrawAllLinesLine(engine::VertexHelper& vh) {
    const Vector2 uv = GetUnderlineCharUV();
    const auto& lines = text_->CachedTextGenerator().Lines();
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        const int start = lines[static_cast<std::size_t>(i)].startCharIdx;
        const bool lastLine = i + 1 == n;
        // Exclusive end: the next line's start, or for the last line the number of visible
        // characters.
        const int end = lastLine ? visible_ : lines[static_cast<std::size_t>(i + 1)].startCharIdx;
        // A line without characters has nothing to underline.
        if (!lastLine && end == start) continue;
        if (lastLine && visible_ == 0) continue;
        AddUnderlineVertTriangle(vh, start, end - 1, wordSpace * static_cast<float>(start), GetLineBottomY(i), uv);
    }
}

void Underline::DrawCustomLine(engine::VertexHelper& vh) {
    const Vector2 uv = GetUnderlineCharUV();
    const auto& lines = text_->CachedTextGenerator().Lines();
    auto lineStart = [&](int l) { return lines[static_cast<std::size_t>(l)].startCharIdx; };
    for (const auto& pair : customLineIndexArray) {
        if (pair.size() < 2) continue;
        // A pair may come in either order and both its ends are included. {7, 3} with 6 visible
        // characters becomes 3 to 5.
        const int low = std::min(pair[0], pair[1]), high = std::max(pair[0], pair[1]);
        const int first = std::max(low, 0);
        const int last = std::min(high, visible_ - 1);
        if (first >= visible_ || last < first) continue;
        const int l1 = GetCharInLineIndex(first), l2 = GetCharInLineIndex(last);
        // A character that no line holds cannot be placed, so its range is skipped.
        if (l1 < 0 || l2 < 0) continue;
        if (l1 == l2) {
            AddUnderlineVertTriangle(vh, first, last, wordSpace * static_cast<float>(lineStart(l1)), GetLineBottomY(l1),
                                     uv);
            continue;
        }
        for (int l = l1; l <= l2; ++l) {
            // A range across lines becomes one band per line: with starts 0, 5 and 9, the range 3
            // to 10 gives 3-4, 5-8 and 9-10.
            const int from = l == l1 ? first : lineStart(l);
            const int to = l == l2 ? last : lineStart(l + 1) - 1;
            // The offset uses the line's start even when the band begins later in the line,
            // because word spacing accumulates from there.
            AddUnderlineVertTriangle(vh, from, to, wordSpace * static_cast<float>(lineStart(l)), GetLineBottomY(l), uv);
        }
    }
}

// The text, its font and its layout are inputs of the text's mesh; on another graphic the
// pass would read a text whose inputs that graphic does not know.
const std::type_info* Underline::DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic& graphic) const {
    if (const engine::Text* t = TextOf(); t && t != &graphic) return nullptr;
    inputs.Add(useGradientColor);
    inputs.Add(gradientColor1);
    inputs.Add(gradientColor2);
    inputs.Add(gradientColor3);
    inputs.Add(gradientColor4);
    inputs.Add(useAlign);
    inputs.Add(wordSpace);
    inputs.Add(lineSpace);
    inputs.Add(useUnderline);
    inputs.Add(ignoreBreakSign);
    inputs.Add(lineHeightJustify);
    inputs.Add(lineOffset);
    inputs.Add(lineColor);
    inputs.Add(lineAlignToMiddle);
    inputs.Add(useCustomLineIndexArray);
    inputs.Add(customLineIndexArray.size());
    for (const std::vector<int>& range : customLineIndexArray) inputs.Add(range);
    inputs.Add(lineHeight_);
    inputs.Add(halfLineHeight_);
    return &typeid(Underline);
}

void Underline::ModifyMesh(engine::VertexHelper& vh) {
    // This and the checks below come before the mesh is cleared, so an early return leaves the
    // text's mesh as it was.
    if (!IsActiveAndEnabled() || (!useUnderline && !useAlign && !useGradientColor)) return;
    const engine::Text* t = TextOf();
    const auto* rt = GetComponent<engine::RectTransform>();
    if (!t || !rt) return;
    const engine::Vector2 size = rt->Size();
    if (size.x <= 0 || size.y <= 0) return;
    // From here the helpers may read the layout through text_; it is reset at the end of the pass.
    text_ = t;
    pixelsPerUnit_ = t->PixelsPerUnit() > 0 ? t->PixelsPerUnit() : 1;
    visible_ = t->CachedTextGenerator().CharacterCountVisible();
    chars_.clear();
    if (useUnderline && ignoreBreakSign) engine::DecodeUtf8(t->GetText(), chars_);
    // The mesh is taken out whole and emptied, since the edited list is written back in full;
    // clearing alone would lose the text.
    vh.GetUIVertexStream(verts_);
    vh.Clear();

    if (useAlign || useGradientColor) {
        const Color32 c1 = ToColor32(gradientColor1), c2 = ToColor32(gradientColor2);
        const Color32 c3 = ToColor32(gradientColor3), c4 = ToColor32(gradientColor4);
        // Entries 0 and 5, and entries 2 and 3, are the same corner of the quad seen from its two
        // triangles, so each pair repeats one colour.
        const Color32 table[6] = {c1, c2, c4, c4, c3, c1};
        std::copy(std::begin(table), std::end(table), gradient_);
        int inLine = 0;
        // Counted before any band is appended, so the gradient and the spacing touch only the
        // text's quads.
        const int quads = static_cast<int>(verts_.size() / 6);
        const auto& lines = t->CachedTextGenerator().Lines();
        for (int q = 0; q < quads; ++q) {
            float offx = 0, offy = 0;
            if (useAlign) {
                const int line = GetCharInLineIndex(q);
                // The count restarts at a line's first character, which therefore stays in place;
                // the next moves by wordSpace, the one after by twice that.
                if (line >= 0 && lines[static_cast<std::size_t>(line)].startCharIdx == q) inLine = 0;
                offy = lineSpace * static_cast<float>(line);
                offx = wordSpace * static_cast<float>(inLine);
                ++inLine;
            }
            const int i = q * 6;
            for (int j = 0; j < 6; ++j) {
                if (useGradientColor) SetGradientColors(i, j);
                if (useAlign) DoAlign(i, j, offx, offy);
            }
        }
    }
    // Comes after the loop above, which would otherwise take bands for characters.
    if (useUnderline) {
        if (useCustomLineIndexArray) DrawCustomLine(vh);
        else DrawAllLinesLine(vh);
    }
    vh.AddUIVertexTriangleStream(verts_);
    // Outside a pass GetCharInLineIndex answers -1 on this null, and the glyph lookup goes back to
    // the object's own text.
    text_ = nullptr;
}

}  // namespace UIUtil
