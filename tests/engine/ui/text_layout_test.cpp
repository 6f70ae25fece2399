// Text layout on the machine's CJK font: where the glyphs land in the rectangle and where the
// lines break.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/asset/texture_2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_generator.h"
#include "support/engine_fixture.h"

namespace {

using engine::TextAnchor;
using engine::TextGenerationSettings;
using engine::TextGenerator;
using engine::Vector2;

// The box starts inverted, so the first vertex taken in sets all four edges through min and max.
// With no ink at all it stays that way, x0 at 1e9 and x1 at -1e9.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
// The ink of the laid-out glyphs (empty quads of spaces and line feeds left out).
Box InkBox(const std::vector<engine::UIVertex>& verts) {
    Box b;
    // Testing i + 3 rather than size() - 3 keeps an empty mesh from wrapping round the unsigned
    // size, and steps over whole quads only.
    for (std::size_t i = 0; i + 3 < verts.size(); i += 4) {
        // The first two corners share one x only when the quad has no width. Counting such a quad
        // would stretch the box to the pen position of a space, which is not ink.
        if (verts[i].position.x == verts[i + 1].position.x) continue;
        for (std::size_t k = i; k < i + 4; ++k) {
            b.x0 = std::min(b.x0, verts[k].position.x);
            b.x1 = std::max(b.x1, verts[k].position.x);
            b.y0 = std::min(b.y0, verts[k].position.y);
            b.y1 = std::max(b.y1, verts[k].position.y);
        }
    }
    return b;
}

class TextLayoutTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        font = engine::Font::Default();
        // A fatal failure in SetUp keeps the test body from running, so the tests below use font
        // without checking it again.
        ASSERT_TRUE(font) << "the CJK font (fonts-wqy-microhei) is installed by scripts/bootstrap";
    }
    // The pivot at the centre puts a rectangle of width w at x from -w/2 to w/2, which the bounds
    // in the tests rely on. The settings hold a plain pointer to the fixture's font, so they must
    // not outlive the fixture.
    TextGenerationSettings Settings(Vector2 size, TextAnchor anchor = TextAnchor::UpperLeft) const {
        TextGenerationSettings s;
        s.font = font.get();
        s.fontSize = 20;
        s.textAnchor = anchor;
        s.generationExtents = size;
        s.pivot = {0.5f, 0.5f};
        return s;
    }
    // The text of each laid-out line.
    std::vector<std::u32string> LineTexts(const TextGenerator& g, std::string_view text) const {
        // startCharIdx counts characters, not bytes, so the text is decoded before it is cut. In
        // "一\n二三" the second line starts at index 2, although its first byte is at 4.
        std::vector<char32_t> codes;
        engine::DecodeUtf8(text, codes);
        std::vector<std::u32string> out;
        const auto& lines = g.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A line ends where the next one starts. The last has no next, so it ends at the
            // visible count, which leaves out characters dropped by truncation.
            const int end = i + 1 < lines.size() ? lines[i + 1].startCharIdx : g.CharacterCountVisible();
            std::u32string line(codes.begin() + lines[i].startCharIdx, codes.begin() + end);
            while (!line.empty() && (line.back() == U' ' || line.back() == U'\n')) line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    std::shared_ptr<engine::Font> font;
};

TEST_F(TextLayoutTest, GlyphsLieInsideTheRectangleWhereTheAlignmentPutsThem) {
    // Rectangle 300 x 100 around the pivot at its centre: x -150..150, y -50..50.
    const std::string text = "Hello 世界";
    TextGenerator g;
    const struct {
        TextAnchor anchor;
        int col, row;  // 0 left / top, 1 centre, 2 right / bottom
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::MiddleCenter, 1, 1},
        {TextAnchor::MiddleRight, 2, 1}, {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerRight, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        ASSERT_TRUE(g.Populate(text, Settings({300, 100}, c.anchor)));
        // "Hello 世界" is 5 + 1 + 2 = 8 characters. The space gets a quad too, an empty one that
        // InkBox skips, so there are 32 vertices.
        ASSERT_EQ(g.Verts().size(), 8u * 4) << "one quad per character";
        ASSERT_EQ(g.Lines().size(), 1u);
        const Box ink = InkBox(g.Verts());
        EXPECT_GE(ink.x0, -150);
        EXPECT_LE(ink.x1, 150);
        EXPECT_GE(ink.y0, -50);
        EXPECT_LE(ink.y1, 50);
        // The gaps are measured to the ink, not to the pens or the line box. Ink rarely reaches
        // the edges of its advance or its line, hence 4 units of slack across and 8 up and down.
        const float leftGap = ink.x0 + 150, rightGap = 150 - ink.x1;
        const float topGap = 50 - ink.y1, bottomGap = ink.y0 + 50;
        if (c.col == 0) {
            EXPECT_LT(leftGap, 4);
        }
        if (c.col == 1) {
            EXPECT_NEAR(leftGap, rightGap, 4);
        }
        if (c.col == 2) {
            EXPECT_LT(rightGap, 4);
        }
        if (c.row == 0) {
            EXPECT_LT(topGap, 8);
        }
        if (c.row == 1) {
            EXPECT_NEAR(topGap, bottomGap, 8);
        }
        if (c.row == 2) {
            EXPECT_LT(bottomGap, 8);
        }
        // Pens advance left to right along one baseline.
        const auto& chars = g.Characters();
        // Each pen must stand exactly one advance after the one before. The rows of the table move
        // the whole line but never the spacing inside it.
        for (std::size_t i = 1; i < chars.size(); ++i) {
            EXPECT_FLOAT_EQ(chars[i].cursorPos.x, chars[i - 1].cursorPos.x + chars[i - 1].charWidth);
            EXPECT_FLOAT_EQ(chars[i].cursorPos.y, chars[0].cursorPos.y);
        }
    }
}

TEST_F(TextLayoutTest, LinesWrapAtSpacesAnywhereInCjkAndAtLineFeeds) {
    TextGenerator g;
    // The widths are built from the font's own advances, so the expected breaks do not depend on
    // fixed pixel numbers.
    const float cjk = font->Face(20).Glyph(U'一').advance;
    ASSERT_GT(cjk, 0);
    const float space = font->Face(20).Glyph(U' ').advance;
    const float word = font->Face(20).Glyph(U'a').advance * 3;
    // Two words and a space leave half a space over in the first case, so the third word cannot
    // fit. At 3.5 advances three CJK characters fit and a fourth does not. The six letters get
    // exactly three advances, so a line that is just full must still take its third letter. In the
    // last case the joined pair moves down whole, although its first half would have fitted.
    const struct {
        const char* name;
        std::string text;
        float width;
        std::vector<std::u32string> lines;
    } cases[] = {
        {"words break after a space", "aaa aaa aaa", word * 2 + space * 1.5f, {U"aaa aaa", U"aaa"}},
        {"a word longer than the line breaks inside", "aaaaaa", word, {U"aaa", U"aaa"}},
        {"CJK breaks between any two characters", "一二三四五六七", cjk * 3.5f, {U"一二三", U"四五六", U"七"}},
        {"a line feed always breaks", "一\n二三", cjk * 10, {U"一", U"二三"}},
        {"a no-break space holds its words together",
         "aaa aaa\u00A0aaa",
         word * 2 + space * 1.5f,
         {U"aaa", U"aaa\u00A0aaa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Settings({c.width, 500});
        ASSERT_TRUE(g.Populate(c.text, s));
        EXPECT_EQ(LineTexts(g, c.text), c.lines);
        const Box ink = InkBox(g.Verts());
        EXPECT_GE(ink.x0, -c.width / 2);
        EXPECT_LE(ink.x1, c.width / 2 + 1);
        // Each line sits a line height below the one before.
        for (std::size_t i = 1; i < g.Lines().size(); ++i) {
            // y grows upward, so the upper line has the larger topY and the difference is
            // positive.
            EXPECT_NEAR(g.Lines()[i - 1].topY - g.Lines()[i].topY, font->Face(20).LineHeight(), 0.5f);
        }
    }
}

TEST_F(TextLayoutTest, TruncateDropsTheLinesThatDoNotFitAndOverflowKeepsThem) {
    TextGenerator g;
    const float line = static_cast<float>(font->Face(20).LineHeight());
    // The height has room for two lines and half of a third, which must be dropped whole. At 1000
    // units wide, only the line feeds break the text.
    auto s = Settings({1000, line * 2.5f});
    ASSERT_TRUE(g.Populate("一\n二\n三\n四", s));
    EXPECT_EQ(g.Lines().size(), 2u);
    EXPECT_EQ(g.CharacterCountVisible(), 4) << "two lines: 一, its line feed, 二 and its line feed";
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("一\n二\n三\n四", s));
    EXPECT_EQ(g.Lines().size(), 4u);
    s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    // Ten units is too narrow for four characters of size 20, so one line can only come from the
    // horizontal overflow mode.
    s.generationExtents = {10, 100};
    ASSERT_TRUE(g.Populate("一二三四", s));
    EXPECT_EQ(g.Lines().size(), 1u) << "no wrapping when overflowing";
    EXPECT_FALSE(g.Populate("x", TextGenerationSettings{})) << "no font, no layout";
}

TEST_F(TextLayoutTest, MalformedUtf8ReadsAsReplacementCharacters) {
    // Each byte that cannot be decoded gives a replacement character of its own: the cut-off E4 B8
    // gives two, the surrogate's three bytes give three. Reading goes on at the next byte, so the
    // "a" after FF survives. That "a" is a separate literal because the hex escape would otherwise
    // take it in as a digit.
    const struct {
        std::string bytes;
        std::u32string codes;
    } cases[] = {
        {"a\xE4\xB8\x96z", U"a\u4E16z"},
        {"\xFF"
         "a",
         U"\uFFFDa"},
        {"\xE4\xB8", U"\uFFFD\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // an overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    std::vector<char32_t> out;
    for (const auto& c : cases) {
        // The same vector serves every case, so the comparison also requires DecodeUtf8 to replace
        // what it held rather than append.
        engine::DecodeUtf8(c.bytes, out);
        EXPECT_EQ(std::u32string(out.begin(), out.end()), c.codes);
    }
}

TEST_F(TextLayoutTest, ATextOnAScaledCanvasDrawsSharpGlyphsInCanvasUnits) {
    engine::Canvas::SetScreenSize({800, 400});
    engine::SceneObject* canvasObject = engine::SceneObject::Create("canvas");
    // With scale 2, size 16 is rasterised at 32 pixels while the vertices stay in canvas units.
    // The checks below look at both sides of that.
    canvasObject->AddComponent<engine::Canvas>()->scaleFactor = 2;
    engine::SceneObject* o = engine::SceneObject::Create("label", canvasObject);
    auto* text = o->AddComponent<engine::Text>();
    o->GetComponent<engine::RectTransform>()->sizeDelta = {200, 40};
    text->SetText("本次下载");
    text->fontSize = 16;
    engine::VertexHelper vh;
    text->BuildMesh(vh);
    EXPECT_EQ(text->CachedTextGenerator().PixelSize(), 32) << "drawn at the screen's pixel size";
    EXPECT_EQ(vh.CurrentVertCount(), 16);
    const Box ink = InkBox(vh.Vertices());
    EXPECT_GE(ink.x0, -100);
    EXPECT_LE(ink.y1, 20);
    // Four glyphs of 16 units make 64, so the ink must be between 51.2 and 70.4 wide. Vertices
    // left in screen pixels would come out near 128 and break the upper bound.
    EXPECT_GT(ink.x1 - ink.x0, 4 * 16 * 0.8f) << "four glyphs of about 16 units each";
    EXPECT_LT(ink.x1 - ink.x0, 4 * 16 * 1.1f);
    // The glyphs were drawn into the atlas the mesh addresses.
    const engine::Texture2D* atlas = text->MainTexture();
    ASSERT_NE(atlas, nullptr);
    const auto& v = vh.Vertices()[0];
    int inked = 0;
    // The uv of the first vertex times the atlas size is the pixel where the first glyph's quad
    // begins. The 30 x 30 block read from there stays close to that one 32-pixel glyph.
    const int x0 = static_cast<int>(v.uv0.x * atlas->Width()), y0 = static_cast<int>(v.uv0.y * atlas->Height());
    for (int y = y0; y < y0 + 30; ++y)
        for (int x = x0; x < x0 + 30; ++x) inked += atlas->GetPixel(x, y).a > 128;
    // Out of 900 pixels only a few strokes need to be more than half opaque. An atlas that was
    // never drawn into would give 0.
    EXPECT_GT(inked, 20);
}

}  // namespace
