// Mesh passes over texts and graphics: underline bands, gradient corners and extra spacing,
// vertical columns, vertical gradients and no-break spaces, read at the vertices.
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/vertex_helper.h"
#include "ui/gradient.h"
#include "ui/non_break_space_text.h"
#include "ui/underline.h"
#include "ui/virtical_text.h"
#include "ui_fixture.h"

namespace {

using engine::Color32;
using engine::UIVertex;
using engine::Vector2;
using engine::VertexHelper;

// Vertex colours are compared byte for byte, so the float colour that has to match kGrey is
// written as 128 / 255 and not as 0.5.
constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kGrey{128, 128, 128, 255};

// Each test adds mesh modifiers to an object and checks the vertices they leave. The label is 300
// x 200 with its pivot in the middle, so its mesh coordinates run from -150 to 150 and from -100
// to 100.
class TextMeshTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so the tests can use text and
        // textObject without a null check.
        if (!engine::Font::Default()) GTEST_SKIP() << "no font on this machine";
        textObject = Make("label", {0, 0, 300, 200}, nullptr, {0.5f, 0.5f});
        text = textObject->AddComponent<engine::Text>();
        text->fontSize = 20;
        text->SetColor({0, 0, 1, 1});
    }
    // The text's mesh with the modifiers, as a triangle list.
    std::vector<UIVertex> Stream() {
        text->BuildMesh(vh);
        std::vector<UIVertex> out;
        vh.GetUIVertexStream(out);
        return out;
    }
    // The glyph quads without modifiers.
    std::vector<UIVertex> Plain() {
        // The old enabled states are kept in component order, and the loop that restores them
        // relies on GetComponents giving the same order again. A modifier that was already off
        // therefore stays off.
        std::vector<bool> was;
        for (auto* m : textObject->GetComponents<engine::MeshModifier>()) {
            was.push_back(m->Enabled());
            m->SetEnabled(false);
        }
        auto out = Stream();
        std::size_t i = 0;
        for (auto* m : textObject->GetComponents<engine::MeshModifier>()) m->SetEnabled(was[i++]);
        return out;
    }
    const engine::TextGenerator& Gen() const { return text->CachedTextGenerator(); }

    engine::SceneObject* textObject = nullptr;
    engine::Text* text = nullptr;
    VertexHelper vh;
};

TEST_F(TextMeshTest, GradientColoursEachGlyphCornerAndAlignShiftsByCharacterAndLine) {
    text->SetText("ab\ncd");
    // useUnderline stays at its initial value, off, so the modifier recolours and moves glyph
    // vertices without adding bands; the equal sizes below depend on it.
    auto* u = textObject->AddComponent<UIUtil::Underline>();
    u->useGradientColor = true;
    // Colours 1 to 4 go to the top-left, top-right, bottom-left and bottom-right corner. The
    // triangle order reaches bottom-right first, so grey, colour 4, comes before blue, colour 3,
    // in the expected list.
    u->gradientColor1 = {1, 0, 0, 1};
    u->gradientColor2 = {0, 1, 0, 1};
    u->gradientColor3 = {0, 0, 1, 1};
    u->gradientColor4 = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
    u->useAlign = true;
    u->wordSpace = 3;
    u->lineSpace = -2;
    const auto plain = Plain();
    const auto got = Stream();
    ASSERT_EQ(got.size(), plain.size());
    // The line feed has a quad too: "ab\ncd" is five characters, so 30 vertices.
    ASSERT_EQ(got.size(), 5u * 6);
    // Corner order of a quad: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
    const Color32 corners[6] = {kRed, kGreen, kGrey, kGrey, kBlue, kRed};
    // Character q: its line and place in the line give the shift ('\n' ends line 0).
    struct Shift {
        float x, y;
    };
    const Shift shifts[5] = {{0, 0}, {3, 0}, {6, 0}, {0, -2}, {3, -2}};
    for (int q = 0; q < 5; ++q) {
        for (int j = 0; j < 6; ++j) {
            const auto k = static_cast<std::size_t>(q * 6 + j);
            EXPECT_EQ(got[k].color, corners[j]) << "char " << q << " corner " << j;
            EXPECT_NEAR(got[k].position.x, plain[k].position.x + shifts[q].x, 1e-4f) << q;
            EXPECT_NEAR(got[k].position.y, plain[k].position.y + shifts[q].y, 1e-4f) << q;
            EXPECT_EQ(got[k].uv0, plain[k].uv0);
        }
    }
}

TEST_F(TextMeshTest, UnderlineAlonePassesGlyphsThroughAndAddsABandPerLine) {
    text->SetText("ab\ncd");
    auto* u = textObject->AddComponent<UIUtil::Underline>();
    EXPECT_EQ(u->lineColor, text->GetColor());  // the text's colour, taken at creation
    u->useUnderline = true;
    u->SetLineHeight(2);
    u->lineColor = {1, 0, 0, 1};
    const auto plain = Plain();
    const auto got = Stream();
    // Bands come after the glyph vertices, six for each line, so the glyphs keep their indices and
    // band b starts at plain.size() + 6 × b.
    ASSERT_EQ(got.size(), plain.size() + 2 * 6);
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(got[k].position, plain[k].position);
        EXPECT_EQ(got[k].color, plain[k].color);
    }
    const auto& chars = Gen().Characters();
    const auto& lines = Gen().Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Line 0's band covers "ab" (its line feed dropped), line 1's "cd"; the band line is a line
    // height below the top, the band centred on it (±1).
    const struct { int first, last, line; } bands[2] = {{0, 1, 0}, {3, 4, 1}};
    // The corners of a band share one texture point, the middle of the font's '*' glyph. The glyph
    // is looked up at the generator's pixel size, the size this text was laid out with.
    const engine::GlyphInfo& star = text->GetFont()->Face(Gen().PixelSize()).Glyph(U'*');
    const Vector2 uv = (star.uvTopLeft + star.uvBottomRight) * 0.5f;
    for (int b = 0; b < 2; ++b) {
        const float left = chars[static_cast<std::size_t>(bands[b].first)].cursorPos.x;
        const float right = chars[static_cast<std::size_t>(bands[b].last)].cursorPos.x +
                            chars[static_cast<std::size_t>(bands[b].last)].charWidth;
        const auto& l = lines[static_cast<std::size_t>(bands[b].line)];
        const float bandLine = l.topY - static_cast<float>(l.height);
        // The split into triangles differs from the glyph quads': top-left, top-right,
        // bottom-right, then top-left, bottom-right, bottom-left. A change in that order fails
        // here even if the shape stays the same.
        const Vector2 want[6] = {{left, bandLine + 1}, {right, bandLine + 1}, {right, bandLine - 1},
                                 {left, bandLine + 1}, {right, bandLine - 1}, {left, bandLine - 1}};
        for (int k = 0; k < 6; ++k) {
            const UIVertex& v = got[plain.size() + static_cast<std::size_t>(b * 6 + k)];
            EXPECT_NEAR(v.position.x, want[k].x, 1e-3f) << "band " << b << " vertex " << k;
            EXPECT_NEAR(v.position.y, want[k].y, 1e-3f) << "band " << b << " vertex " << k;
            EXPECT_EQ(v.color, kRed);
            EXPECT_EQ(v.uv0, uv);
            EXPECT_EQ(v.uv1, (Vector2{}));
            EXPECT_EQ(v.normal, (UIVertex::Simple().normal));
        }
    }
    EXPECT_GT(chars[1].cursorPos.x, chars[0].cursorPos.x);
}

// Bands drawn for a text and underline settings, as (first x, last x) pairs read back from
// the band vertices, compared with the characters' cursor span.
struct BandCase {
    const char* name;
    std::string text;
    bool custom;
    std::vector<std::vector<int>> ranges;
    std::vector<std::pair<int, int>> want;  // character spans, one per band
};

TEST_F(TextMeshTest, UnderlineBandsCoverTheRightCharacters) {
    // Line feeds count as characters. In "abc\ndef\ngh" they sit at 3 and 7, so the range 1 to 9
    // splits into 1-2, 4-6 and 8-9. An end past the text is lowered to the last index, but a start
    // past it drops the pair: "abc" ends at 2, so {3, 9} draws nothing.
    const BandCase cases[] = {
        {"empty text draws no band", "", false, {}, {}},
        {"an empty middle line draws none", "ab\n\ncd", false, {}, {{0, 1}, {4, 5}}},
        {"a pair given high to low", "abcdefghij", true, {{7, 3}}, {{3, 7}}},
        {"a pair past the end is skipped", "abc", true, {{3, 9}}, {}},
        {"a negative start is raised, a long end lowered", "abcde", true, {{-4, 40}}, {{0, 4}}},
        {"a range over a line break makes a band per line", "abc\ndef\ngh", true, {{1, 9}}, {{1, 2}, {4, 6}, {8, 9}}},
        {"a band of only a line feed is dropped", "ab\ncd", true, {{2, 2}}, {}},
    };
    auto* u = textObject->AddComponent<UIUtil::Underline>();
    u->useUnderline = true;
    for (const BandCase& c : cases) {
        text->SetText(c.text);
        u->useCustomLineIndexArray = c.custom;
        u->customLineIndexArray = c.ranges;
        const auto plain = Plain();
        const auto got = Stream();
        ASSERT_EQ(got.size(), plain.size() + 6 * c.want.size()) << c.name;
        const auto& chars = Gen().Characters();
        for (std::size_t b = 0; b < c.want.size(); ++b) {
            const UIVertex& tl = got[plain.size() + b * 6];
            const UIVertex& tr = got[plain.size() + b * 6 + 1];
            const auto& first = chars[static_cast<std::size_t>(c.want[b].first)];
            const auto& last = chars[static_cast<std::size_t>(c.want[b].second)];
            EXPECT_NEAR(tl.position.x, first.cursorPos.x, 1e-3f) << c.name << " band " << b;
            EXPECT_NEAR(tr.position.x, last.cursorPos.x + last.charWidth, 1e-3f) << c.name << " band " << b;
        }
    }
}

TEST_F(TextMeshTest, VerticalTextPutsLinesInColumnsFromTheRight) {
    text->SetText("ab\ncd");
    text->lineSpacing = 1.5f;
    auto* vt = textObject->AddComponent<VirticalText>();
    const auto got = [&] {
        text->BuildMesh(vh);
        return vh.Vertices();
    }();
    // Font size 20 × line spacing 1.5 gives the distance between columns; characters within a
    // column are one font size apart.
    EXPECT_EQ(vt->lineSpacing, 30);
    EXPECT_EQ(vt->textSpacing, 20);
    // Centre of each glyph quad: x = 150 - 10 - column × 30, y = 100 - 10 - row × 20.
    const struct {
        // Index 2, the line feed, is left out. Character 3, 'c', opens column 1: x = 150 - 10 - 30
        // = 110, y = 100 - 10 = 90.
        int index;
        float x, y;
    } want[] = {{0, 140, 90}, {1, 140, 70}, {3, 110, 90}, {4, 110, 70}};
    for (const auto& w : want) {
        // Corners 0 and 2 of a quad are opposite, so their mean is its centre whatever the glyph's
        // size.
        const auto i = static_cast<std::size_t>(4 * w.index);
        const float cx = (got[i].position.x + got[i + 2].position.x) / 2;
        const float cy = (got[i].position.y + got[i + 2].position.y) / 2;
        EXPECT_NEAR(cx, w.x, 1e-3f) << w.index;
        EXPECT_NEAR(cy, w.y, 1e-3f) << w.index;
    }
}

TEST_F(TextMeshTest, VerticalGradientsGoFromBottomToTopWhateverTheColoursWere) {
    // Pivot (0, 0) puts the mesh between y = 0 and y = 50, so the exact comparison with 50 below
    // picks out the top corners.
    auto* o = Make("panel", {0, 0, 100, 50}, nullptr, {0, 0});
    auto* image = o->AddComponent<engine::Image>();
    image->SetColor({1, 0, 0, 1});
    o->AddComponent<UIUtil::CustomGradient>();
    image->BuildMesh(vh);
    for (const auto& v : vh.Vertices()) {
        EXPECT_EQ(v.color, v.position.y == 50 ? (Color32{255, 255, 255, 255}) : (Color32{0, 0, 0, 255}))
            << v.position.y;
    }
    // A text's glyphs: the highest point white, the lowest black, the rest in between.
    text->SetText("Ag");
    auto* g = textObject->AddComponent<UIUtil::Gradient>();
    g->topColor = {0, 1, 0, 1};
    g->bottomColor = {0, 0, 1, 1};
    const auto got = Stream();
    // The gradient spans the whole mesh and not each glyph, so the extremes are searched over all
    // vertices. Corners in between are not compared.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : got) {
        lo = std::min(lo, v.position.y);
        hi = std::max(hi, v.position.y);
    }
    for (const auto& v : got) {
        if (v.position.y == hi) EXPECT_EQ(v.color, kGreen);
        if (v.position.y == lo) EXPECT_EQ(v.color, kBlue);
    }
    // A flat mesh (no height) takes the top colour.
    engine::VertexHelper flat;
    engine::UIVertex q[4];
    for (int i = 0; i < 4; ++i) q[i].position = {static_cast<float>(i), 5, 0};
    flat.AddUIVertexQuad(q);
    UIUtil::CustomGradient* cg = o->GetComponent<UIUtil::CustomGradient>();
    cg->ModifyMesh(flat);
    EXPECT_EQ(flat.Vertices()[0].color, (Color32{255, 255, 255, 255}));
}

TEST_F(TextMeshTest, NoBreakSpacesKeepATextOnOneLine) {
    text->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    auto* rt = textObject->GetComponent<engine::RectTransform>();
    rt->sizeDelta = {60, 200};
    text->SetText("ab cd ef gh");
    text->BuildMesh(vh);
    EXPECT_GT(Gen().Lines().size(), 1u);  // it wraps at the spaces
    textObject->AddComponent<NonBreakSpaceTextComponent>();
    EXPECT_EQ(text->GetText(), "ab\u00A0cd\u00A0ef\u00A0gh");
    // Text set later is converted as well, not just the text present when the component was added.
    text->SetText("x y");
    EXPECT_EQ(text->GetText(), "x\u00A0y");
}

}  // namespace
