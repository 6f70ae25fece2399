/*
 * Decodes UTF-8 text, breaks it into lines and places one quad per character. The first pass fills
 * three parallel lists of code points, advances and glyphs; the second finds the line starts from
 * the advances; the last places the lines that are kept and writes their vertices. All passes
 * share the same character indices, so an entry of lineStarts_ indexes the other lists directly.
 * The lists are members, and each layout replaces the one before it.
 */
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace engine {
namespace {

// Characters a line may break before or after without a space. Populate uses both: it breaks
// before one that does not fit, and notes a break place after one that does.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Calls emit(code point) for each character of a UTF-8 text; a malformed sequence reads as
// U+FFFD and decoding goes on at the next byte.
template <typename Emit>
inline void ForEachCodePoint(std::string_view text, Emit&& emit) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            emit(static_cast<char32_t>(b));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        if ((b & 0xE0) == 0xC0) extra = 1, code = b & 0x1F;
        else if ((b & 0xF0) == 0xE0) extra = 2, code = b & 0x0F;
        else if ((b & 0xF8) == 0xF0) extra = 3, code = b & 0x07;
        else {
            emit(char32_t{0xFFFD});
            ++i;
            continue;
        }
        // The whole sequence has to lie inside the text: with n = 7, a three-byte lead at i = 5
        // would read s[7].
        if (i + static_cast<std::size_t>(extra) >= n) {
            emit(char32_t{0xFFFD});
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = (code << 6) | (s[i + static_cast<std::size_t>(k)] & 0x3F);
        }
        // Smallest code point for each count of continuation bytes. A longer form than needed is
        // malformed: C0 80 decodes to 0 and fails against 0x80.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            emit(char32_t{0xFFFD});
            ++i;  // resynchronise on the next byte
            continue;
        }
        emit(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

}  // namespace

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    ForEachCodePoint(text, [&](char32_t c) { out.push_back(c); });
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& st) {
    verts_.clear();
    return Populate(text, st, verts_, 1);
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& st, std::vector<UIVertex>& out,
                             float outScale) {
    // Quads going to another list leave Verts() empty instead of holding an earlier layout.
    if (&out != &verts_) verts_.clear();
    chars_.clear();
    lines_.clear();
    extents_ = {};
    if (!st.font) return false;
    const float scale = st.scaleFactor > 0 && std::isfinite(st.scaleFactor) ? st.scaleFactor : 1;
    // Rounded to whole pixels: size 14 at scale 1.5 draws at 21, and a zero or negative size
    // becomes 1.
    pixelSize_ = std::clamp(static_cast<int>(std::lround(static_cast<float>(st.fontSize) * scale)), 1, 512);
    FontFace& face = st.font->Face(pixelSize_);
    face_ = &face;
    const float lineSpacing = std::isfinite(st.lineSpacing) ? st.lineSpacing : 1;
    const float lineHeight = static_cast<float>(face.LineHeight()) * lineSpacing;
    const float width = st.generationExtents.x, height = st.generationExtents.y;
    const bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap;

    // One pass decodes the text and looks its glyphs up; a text has at most as many characters
    // as bytes.
    codes_.resize(text.size());
    advances_.resize(text.size());
    glyphs_.resize(text.size());
    // Plain pointers into the lists: the vertices' byte-sized colours could otherwise alias
    // the lists' own, which would be read again for every character.
    char32_t* const codes = codes_.data();
    float* const advances = advances_.data();
    const GlyphInfo** const glyphs = glyphs_.data();
    float total = 0;
    bool lineFeed = false;
    int n = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        codes[n] = c;
        // Glyphs live as long as their face, so the pointers hold for this pass.
        if (c == U'\n') {
            glyphs[n] = nullptr;
            advances[n] = 0;
            lineFeed = true;
        } else {
            const GlyphInfo* g = &face.Glyph(c);
            glyphs[n] = g;
            advances[n] = g->advance;
            total += g->advance;
        }
        ++n;
    });

    // Line breaks; most labels are one line that fits, which needs no search.
    lineStarts_.clear();
    // Even an empty text has one line, and a text ending in a line feed has an empty last one.
    lineStarts_.push_back(0);
    if (lineFeed || (wrap && total > width + 0.01f)) {
        int start = 0, breakAt = -1;  // breakAt: first character of the next line if broken there
        float pen = 0;
        for (int i = 0; i < n; ++i) {
            const char32_t c = codes[i];
            if (c == U'\n') {
                lineStarts_.push_back(i + 1);
                start = i + 1;
                breakAt = -1;
                pen = 0;
                continue;
            }
            // A space never triggers a wrap and may hang past the edge. i > start keeps at least
            // one character on each wrapped line, however narrow the rectangle.
            if (wrap && !IsSpace(c) && i > start && pen + advances[i] > width + 0.01f) {
                // Without a break place after the line's start, the line splits at i itself. With
                // width 50 and advances of 10, "ab cdef" overflows at 'e' (i = 5): breakAt is 3,
                // so the next line starts at 'c'.
                const int next = breakAt <= start || BreaksAnywhere(c) ? i : breakAt;
                lineStarts_.push_back(next);
                start = next;
                breakAt = -1;
                pen = 0;
                // The characters from the break up to i move to the new line, so the pen restarts
                // at their width: 20 for 'c' and 'd' above.
                for (int k = start; k < i; ++k) pen += advances[k];
            }
            pen += advances[i];
            if (IsSpace(c) || (c >= 0x2E80 && BreaksAnywhere(c))) breakAt = i + 1;
        }
    }
    int lineCount = static_cast<int>(lineStarts_.size());
    if (st.verticalOverflow == VerticalWrapMode::Truncate) {
        // Only whole lines count: height 40 with lines of 16 fits 2. A line height of zero or less
        // cannot divide the height, so every line is kept.
        const int fit = lineHeight > 0 ? static_cast<int>(std::floor((height + 0.01f) / lineHeight)) : lineCount;
        lineCount = std::clamp(fit, 0, lineCount);
    }
    // Fitting no line is still a success: the lists stay empty and the extents zero.
    if (lineCount == 0) return true;

    // The anchors run row by row, three to a row: MiddleRight is 5, so col 2 and row 1.
    const int col = static_cast<int>(st.textAnchor) % 3, row = static_cast<int>(st.textAnchor) / 3;
    const float left = -st.pivot.x * width, bottom = -st.pivot.y * height;
    const float top = bottom + height;
    const float blockHeight = lineHeight * static_cast<float>(lineCount);
    float blockTop = top;
    // Half the spare height goes above the block: height 100 and a block of 40 start it 30 below
    // the top. With Overflow the spare can be negative, and the block then sticks out at both
    // ends.
    if (row == 1) blockTop = top - (height - blockHeight) * 0.5f;
    else if (row == 2) blockTop = bottom + blockHeight;
    blockTop = std::round(blockTop);

    // Lines follow each other without gaps, so the start of the first line left out is also the
    // count of characters laid out.
    const int end = lineCount < static_cast<int>(lineStarts_.size()) ? lineStarts_[lineCount] : n;
    chars_.reserve(static_cast<std::size_t>(end));
    out.reserve(out.size() + static_cast<std::size_t>(end) * 4);
    UIVertex v;  // what every vertex of this text shares
    v.color = st.color;
    const int lineHeightPx = static_cast<int>(std::lround(lineHeight));
    float widest = 0;
    for (int line = 0; line < lineCount; ++line) {
        const int first = lineStarts_[line];
        const int last = line + 1 < static_cast<int>(lineStarts_.size()) ? lineStarts_[line + 1] : n;
        // The line's width leaves out its trailing spaces and line feed.
        int inkEnd = last;
        while (inkEnd > first && (IsSpace(codes[inkEnd - 1]) || codes[inkEnd - 1] == U'\n')) --inkEnd;
        float lineWidth = 0;
        for (int i = first; i < inkEnd; ++i) lineWidth += advances[i];
        widest = std::max(widest, lineWidth);
        float x = left;
        if (col == 1) x = left + (width - lineWidth) * 0.5f;
        else if (col == 2) x = left + width - lineWidth;
        // Whole pixels keep the glyphs sharp; rounded inwards so the line stays in the rectangle.
        x = col == 0 ? std::ceil(x) : col == 2 ? std::floor(x) : std::round(x);
        const float lineTop = blockTop - lineHeight * static_cast<float>(line);
        const float baseline = std::round(lineTop - static_cast<float>(face.Ascent()));
        lines_.push_back({static_cast<int>(chars_.size()), lineHeightPx, lineTop});
        for (int i = first; i < last; ++i) {
            chars_.push_back({{x, baseline}, advances[i]});
            const GlyphInfo* g = glyphs[i];
            if (g && g->hasInk()) {
                const float x0 = (x + static_cast<float>(g->minX)) * outScale;
                const float x1 = (x + static_cast<float>(g->maxX)) * outScale;
                const float y0 = (baseline + static_cast<float>(g->minY)) * outScale;
                const float y1 = (baseline + static_cast<float>(g->maxY)) * outScale;
                // Corners go top-left, top-right, bottom-right, bottom-left, the order
                // VertexHelper's quad indices join; each step changes only the coordinates that
                // differ.
                v.position = {x0, y1, 0};
                v.uv0 = g->uvTopLeft;
                out.push_back(v);
                v.position.x = x1;
                v.uv0.x = g->uvBottomRight.x;
                out.push_back(v);
                v.position.y = y0;
                v.uv0.y = g->uvBottomRight.y;
                out.push_back(v);
                v.position.x = x0;
                v.uv0.x = g->uvTopLeft.x;
                out.push_back(v);
            } else {
                v.position = {x * outScale, baseline * outScale, 0};
                v.uv0 = {};
                // Four vertices at one point cover no area but keep four per character, which
                // Text::OnPopulateMesh divides by to count its quads.
                for (int c = 0; c < 4; ++c) out.push_back(v);
            }
            x += advances[i];
        }
    }
    extents_ = {widest, blockHeight};
    return true;
}

}  // namespace engine
