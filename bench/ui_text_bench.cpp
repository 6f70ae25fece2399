// UI text layout: 200 labels laid out again each frame the way a frame's UI pass does it (the
// canvas walked for each label's rectangle, then Text's mesh pass: line breaking, alignment,
// the quads into the vertex helper), against the same glyph placement done by hand on the
// font's metrics: the pen moved by each glyph's advance and one quad per character written
// into a vertex array.
#include "support/ratio_reporter.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/vertex_helper.h"

namespace {

constexpr int kLabels = 200;
constexpr int kFontSize = 24;

// The index at the end makes all 200 strings different although only six texts are used: label 8
// takes text 8 % 6 = 2 and becomes "Radish x 56 8". The mix covers both multi-byte and plain ASCII
// characters.
std::string LabelText(int i) {
    static const char* const kTexts[] = {"本次下载 12.5MB，下载速度 1.2MB/s", "距离 1234 米",        "Radish x 56",
                                         "发现新的资源，是否更新？",          "Level 3 - Fishermen", "正在检查更新…"};
    return std::string(kTexts[i % 6]) + " " + std::to_string(i);
}

// Both benchmarks build one of these, so they share the same strings, font and size. `texts` keeps
// a copy of each label's string for the loop that places glyphs without the Text components.
struct Screen {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    engine::Canvas* canvas = nullptr;
    std::vector<engine::Text*> labels;
    std::vector<std::string> texts;
    std::shared_ptr<engine::Font> font = engine::Font::Default();

    Screen() {
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        engine::Canvas::SetScreenSize({720, 1280});
        engine::SceneObject* canvas = engine::SceneObject::Create("canvas");
        // The local `canvas` is the scene object and hides the member of the same name, hence
        // `this->`.
        this->canvas = canvas->AddComponent<engine::Canvas>();
        for (int i = 0; i < kLabels; ++i) {
            engine::SceneObject* o = engine::SceneObject::Create("label", canvas);
            auto* text = o->AddComponent<engine::Text>();
            // GlyphPlacementByHand has half of this width and height written into its start
            // position, so a change here has to be made there too.
            o->GetComponent<engine::RectTransform>()->sizeDelta = {700, 40};
            text->fontSize = kFontSize;
            text->SetFont(font);
            texts.push_back(LabelText(i));
            text->SetText(texts.back());
            labels.push_back(text);
        }
        // Every glyph is in the atlas before timing starts, on both sides.
        engine::VertexHelper vh;
        for (engine::Text* t : labels) t->BuildMesh(vh);
    }
};

void TextLabelsRelaid(benchmark::State& state) {
    Screen screen;
    engine::VertexHelper vh;
    // Read once, as the screen size stays fixed for the whole run.
    const float k = screen.canvas->ScaleFactor();
    for (auto _ : state) {
        // One walk over the canvas is one frame, so an iteration lays out all 200 labels. The walk
        // supplies each label's rectangle, and the one vertex helper is reused for them all.
        engine::WalkCanvas(*screen.canvas,
                           [&](engine::Graphic& g, const engine::UiFrame& frame, const std::optional<engine::Rect>&) {
                               g.BuildMesh(vh, engine::MeshContext{frame.rect, k});
                               benchmark::DoNotOptimize(vh.Vertices().data());
                           });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void GlyphPlacementByHand(benchmark::State& state) {
    Screen screen;
    // The reference points into the font, which `screen` keeps alive until the function ends.
    engine::FontFace& face = screen.font->Face(kFontSize);
    std::vector<char32_t> codes;
    std::vector<engine::UIVertex> verts;
    for (auto _ : state) {
        for (const std::string& text : screen.texts) {
            // Decoding is inside the timed loop because the labels also start from UTF-8 strings.
            // `codes` and `verts` live outside it, so their storage is reused from text to text.
            engine::DecodeUtf8(text, codes);
            verts.clear();
            // Left edge of a 700-unit label centred on the origin.
            float pen = -350;
            // The top edge of a 40-unit label is at +20, and the baseline lies one ascent below
            // it: an ascent of 22 would put it at -2.
            const float baseline = 20.0f - static_cast<float>(face.Ascent());
            verts.reserve(codes.size() * 4);
            // One vertex is carried around the quad: top left, top right, bottom right, bottom
            // left. Each step changes only the coordinate that differs, so the order of these
            // writes matters; the full assignment at the top left starts the next glyph afresh.
            engine::UIVertex v;
            for (char32_t c : codes) {
                const engine::GlyphInfo& g = face.Glyph(c);
                const float x0 = pen + static_cast<float>(g.minX), x1 = pen + static_cast<float>(g.maxX);
                const float y0 = baseline + static_cast<float>(g.minY), y1 = baseline + static_cast<float>(g.maxY);
                v.position = {x0, y1, 0};
                v.uv0 = g.uvTopLeft;
                verts.push_back(v);
                v.position.x = x1;
                v.uv0.x = g.uvBottomRight.x;
                verts.push_back(v);
                v.position.y = y0;
                v.uv0.y = g.uvBottomRight.y;
                verts.push_back(v);
                v.position.x = x0;
                v.uv0.x = g.uvTopLeft.x;
                verts.push_back(v);
                // Moves on by the advance, not the quad's width, so spaces and side gaps count.
                // There is no line breaking here: a long text simply runs on to the right.
                pen += g.advance;
            }
            benchmark::DoNotOptimize(verts.data());
        }
        benchmark::ClobberMemory();
    }
    // Counted in labels, as in TextLabelsRelaid, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kLabels);
}

BENCHMARK(TextLabelsRelaid)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(GlyphPlacementByHand)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // The row names are strings that have to match the registered functions.
    return bench::RunAndCompare(argc, argv,
                                {{"UI text: 200 labels re-laid each frame vs glyph placement on the font's metrics",
                                  "TextLabelsRelaid",
                                  {"GlyphPlacementByHand"},
                                  1.5}});
}
