// A recycling list of 10,000 cells scrolled for 600 frames the way a frame runs it: the list
// takes the new scroll position (cells scrolled out go back to the pool, cells scrolled in
// come out of it and are placed), then the UI pass walks the canvas and gives every visible
// graphic's mesh in canvas space, as the renderer takes it. The baseline is the same vertex generation as one plain loop: the visible
// cells worked out from the position and one quad per cell written into a vertex array.
#include "support/ratio_reporter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list_view.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/vertex_helper.h"

namespace {

// With these figures the last frame asks for 599 * 37 = 22163 units, roughly the first 587 of the
// 10,000 rows, so the end of the list is never reached.
constexpr int kCells = 10000;
constexpr int kFrames = 600;
constexpr float kCellSize = 40;
constexpr float kViewHeight = 1280;
// Less than one cell, so a frame step moves at most one row boundary past each edge of the view.
// 37 and 40 share no factor, so the position runs through every whole-unit offset within a row
// instead of repeating a few.
constexpr float kStep = 37;  // units scrolled per frame

struct Cells : engine::IListDataSource {
    int GetNumberOfCells(engine::RecyclingListView&) override { return kCells; }
    float GetCellViewSize(engine::RecyclingListView&, int) override { return kCellSize; }
    // The row index is ignored: every cell looks the same, so one taken from the pool needs
    // nothing set again before it is shown. The lambda only describes how to build a cell.
    engine::ListCellView* GetCellView(engine::RecyclingListView& list, int, int) override {
        return list.GetCellView("cell", [](engine::SceneObject* parent) {
            engine::SceneObject* o = engine::SceneObject::Create("cell", parent);
            o->AddComponent<engine::Image>()->SetColor({0.3f, 0.5f, 0.8f, 1});
            o->AddComponent<engine::ListCellView>();
            return o;
        });
    }
};

// The list keeps a pointer to the `cells` member, so a Screen has to stay where it was
// constructed; a moved one would leave the list asking the old object.
struct Screen {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    engine::Canvas* canvas = nullptr;
    engine::RecyclingListView* list = nullptr;
    Cells cells;
    // Highest count seen over all frames and iterations; it is not reset between them.
    int mostAlive = 0;

    Screen() {
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        engine::Canvas::SetScreenSize({720, kViewHeight});
        engine::SceneObject* root = engine::SceneObject::Create("canvas");
        canvas = root->AddComponent<engine::Canvas>();
        engine::SceneObject* view = engine::SceneObject::Create("list", root);
        view->AddComponent<engine::RectTransform>()->Stretch();
        engine::SceneObject* content = engine::SceneObject::Create("content", view);
        list = view->AddComponent<engine::RecyclingListView>();
        list->Scroll()->content = content->AddComponent<engine::RectTransform>();
        // The source has to be set before ReloadData, which needs it for the number of cells and
        // their sizes.
        list->SetDelegate(&cells);
        list->ReloadData();
    }
};

// Both benchmarks take their positions from here, so they scroll through the same rows. The limit
// is 10000 * 40 - 1280 = 398720, where the last row meets the bottom of the view.
float Position(int frame) {
    const float most = kCells * kCellSize - kViewHeight;
    return std::min(most, static_cast<float>(frame) * kStep);
}

void RecycledListScrolled(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        // Each iteration starts again at frame 0, so from the second one on, the first frame is a
        // jump back from 22163 to 0 that shares no row with the frame before.
        for (int frame = 0; frame < kFrames; ++frame) {
            screen.list->SetScrollPosition(Position(frame));
            // Pooled cells are counted with the active ones, so a pool that kept growing would
            // show here even with few cells on screen.
            screen.mostAlive =
                std::max(screen.mostAlive, screen.list->ActiveCellCount() + screen.list->PooledCellCount());
            engine::WalkCanvasMeshes(*screen.canvas, [&](engine::Graphic&, const engine::PlacedMesh& placed,
                                                         const std::optional<engine::Rect>&) {
                benchmark::DoNotOptimize(placed.vertices.data());
            });
        }
        benchmark::ClobberMemory();
    }
    const int visibleRows = static_cast<int>(kViewHeight / kCellSize);
    state.counters["cells_alive"] = screen.mostAlive;
    state.counters["visible_rows"] = visibleRows;
    // 1280 / 40 gives 32 whole rows. Off a row boundary 33 are partly in view: position 37 touches
    // rows 0 to 32. The limit of 34 leaves one to spare.
    if (screen.mostAlive > visibleRows + 2) state.SkipWithError("more cells alive than the visible rows + 2");
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void PlainVertexLoop(benchmark::State& state) {
    std::vector<engine::UIVertex> verts;
    const engine::Color32 color = engine::ToColor32({0.3f, 0.5f, 0.8f, 1});
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            const float position = Position(frame);
            // The range is one unit wider than the view at both ends. At position 1480 it gives
            // 1479 / 40 = 36 to 2761 / 40 = 69, which is 34 rows. At position 0 the max and min
            // keep the index inside the list.
            const int first = std::max(0, static_cast<int>((position - 1) / kCellSize));
            const int last = std::min(kCells - 1, static_cast<int>((position + kViewHeight + 1) / kCellSize));
            for (int i = first; i <= last; ++i) {
                // Clearing keeps the capacity, so only the first quads allocate. The array holds
                // one cell at a time, which is why it is handed to DoNotOptimize inside this loop.
                verts.clear();
                // y grows upwards from the bottom of the view: at position 37, row 1 has its top
                // at 1280 - (40 - 37) = 1277 and its bottom at 1237.
                const float top = kViewHeight - (static_cast<float>(i) * kCellSize - position);
                const float xs[4] = {0, 720, 720, 0};
                const float ys[4] = {top, top, top - kCellSize, top - kCellSize};
                const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
                for (int c = 0; c < 4; ++c) {
                    engine::UIVertex v;
                    v.position = {xs[c], ys[c], 0};
                    v.color = color;
                    v.uv0 = {us[c], vs[c]};
                    verts.push_back(v);
                }
                benchmark::DoNotOptimize(verts.data());
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(RecycledListScrolled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainVertexLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // Rows and the counter are looked up by name, so these strings must follow the function names
    // and "cells_alive". The 34 repeats the limit in RecycledListScrolled and changes with
    // kViewHeight or kCellSize.
    return bench::RunAndCompare(
        argc, argv,
        {{"UI scroll: 10,000 recycled cells over 600 frames vs the same quads in one plain loop",
          "RecycledListScrolled",
          {"PlainVertexLoop"},
          1.5},
         {"UI scroll: most cells alive (32 visible rows + 2)",
          "RecycledListScrolled.cells_alive",
          {},
          34,
          false,
          " cells"}});
}
