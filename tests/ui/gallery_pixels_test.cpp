// The demo content's component gallery drawn by the player in a window of its own X server,
// checked at known pixels of the screenshot: each visual component where the gallery puts it.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/asset/prefab.h"
#include "engine/player/player_window.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/recycling_list_view.h"
#include "support/engine_fixture.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/test_window.h"
#include "support/xvfb_display.h"
#include "ui/scroller_controller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Pixel;

// Turns each issue the reader reports into a test failure that names the file, but does not stop
// there. The result can be null, so the caller must check it before use.
std::shared_ptr<engine::Prefab> ReadPrefab(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<engine::ContentIssue> issues;
    auto prefab = engine::Prefab::Read(text.str(), issues);
    for (const auto& i : issues) ADD_FAILURE() << path << ": " << i.message;
    return prefab;
}

// Cells filled from C++ here: the gallery's own script needs the script host.
struct Filler : engine::IListDataSource {
    // Must be set before the list reloads, since each request for a cell hands this prefab to the
    // list.
    std::shared_ptr<engine::Prefab> cell;
    // Far more rows than the list can show, so the small number of active cells checked at the end
    // proves that cells are made only for what is in view.
    int GetNumberOfCells(engine::RecyclingListView&) override { return 1000; }
    float GetCellViewSize(engine::RecyclingListView&, int) override { return 48; }
    // The row index is not used: all cells look alike, and a pixel check need not know which row
    // it hits.
    engine::ListCellView* GetCellView(engine::RecyclingListView& list, int, int) override {
        return list.GetCellView(cell);
    }
};

class GalleryPixelsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.Ok()) << display_.Error();
        // The X server has to be selected before the window opens, or the window would go to
        // another display.
        display_.Use();
        engine::Screen::Reset();
    }
    void TearDown() override {
        // The window closes while the engine and the X server it draws on still exist.
        window_.Close();
        EngineTest::TearDown();
    }
    // Declared before the window so that it is destroyed after it. Its 1400 rows leave room for a
    // window 1280 high.
    testsupport::XvfbDisplay display_{800, 1400};
    engine::PlayerWindow window_;
    testsupport::TempDir dir_;
};

TEST_F(GalleryPixelsTest, EveryVisualComponentShowsWhereTheGalleryPutsIt) {
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
    const fs::path ui = fs::path(source) / "content" / "UI" / "Gallery";
    auto gallery = ReadPrefab(ui / "Gallery.prefab");
    Filler filler;
    filler.cell = ReadPrefab(ui / "GalleryCell.prefab");
    ASSERT_TRUE(gallery && filler.cell);

    engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    // A red that differs from the gallery's own dark background, so the spot inside the ring fails
    // if the camera's colour shows through.
    cam->AddComponent<engine::Camera>()->backgroundColor = {1, 0, 0, 1};
    engine::SceneObject* root = gallery->Instantiate();
    ASSERT_TRUE(root);
    auto* list = engine::SceneObject::Find("Gallery/List")->GetComponent<engine::RecyclingListView>();
    // The delegate comes first because the reload asks it for the number, size and content of the
    // cells.
    list->SetDelegate(&filler);
    list->ReloadData();

    // The window has the size the gallery's positions are given in, so one design point is one
    // pixel.
    ASSERT_TRUE(testsupport::OpenSilentWindow(window_, Eng(), 720, 1280));
    Eng().RunFrames(3);
    const std::string shot = (dir_.Path() / "gallery.png").string();
    // This only places the request; the picture is there to load after the next frame has been
    // drawn.
    window_.RequestScreenshot(shot);
    Eng().Frame();
    testsupport::Picture pic(shot);
    ASSERT_TRUE(pic.Ok()) << IMG_GetError();
    // Stops here on a wrong width, since the positions below would then mean other places.
    ASSERT_EQ(pic.Width(), 720);
    // Design points from the bottom-left; the picture's rows count from the top.
    auto at = [&](int x, int y) { return pic.At(x, 1280 - 1 - y); };
    const Pixel background{26, 26, 31};
    struct Spot {
        const char* what;
        int x, y;
        Pixel want;
    };
    // Heights count from the bottom: 1058 is row 1280 - 1 - 1058 = 221. The gradient is read just
    // inside its two ends, hence 252 and 2 in place of 255 and 0. The first list cell starts at
    // 380 and is 48 high, so 370 lies in it and 380 - 48 - 2 = 330 in the gap below.
    const Spot spots[] = {
        {"the pentagon's middle", 120, 1000, {255, 0, 0}},
        {"the ring's band", 300 - 46, 1000, {0, 255, 0}},
        {"inside the ring", 300, 1000, background},
        {"the circle's middle", 480, 1000, {0, 0, 255}},
        {"the circle's edge, inside", 480 + 56, 1000, {0, 0, 255}},
        {"the gradient's top", 640, 1058, {255, 252, 2}},
        {"the gradient's bottom", 640, 942, {255, 2, 252}},
        {"the grid's first cell", 50 + 50, 640 - 40, {230, 77, 77}},
        {"the grid's sixth cell", 350 - 50, 480 + 40, {230, 77, 230}},
        {"a list cell", 100, 370, {89, 128, 204}},
        {"between list cells", 100, 380 - 48 - 2, {51, 51, 64}},
        {"the input field's end", 650, 45, {242, 242, 242}},
    };
    for (const Spot& s : spots) EXPECT_TRUE(testsupport::Near(at(s.x, s.y), s.want, 10)) << s.what;
    // The underline band (cyan) lies below the underlined text; the vertical text stands in a
    // column, its glyphs white.
    const auto cyan = [](Pixel p) { return p.r < 60 && p.g > 200 && p.b > 200; };
    // The areas are given in picture rows, so the greater design height comes first: heights 800
    // to 760 are rows 480 to 520.
    EXPECT_GT(pic.Count(40, 1280 - 800, 360, 1280 - 760, cyan), 100) << "the underline bands";
    const auto white = [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(pic.Count(600, 1280 - 880, 640, 1280 - 700, white), 30) << "the first column, right";
    // The columns run from right to left, so white pixels this far left would mean a column too
    // many or text that starts on the wrong side.
    EXPECT_EQ(pic.Count(490, 1280 - 880, 520, 1280 - 860, white), 0) << "nothing left of the columns at the top";
    // The empty input field shows its grey placeholder at its left.
    const auto grey = [](Pixel p) { return p.r > 100 && p.r < 200 && std::abs(p.r - p.g) < 12; };
    EXPECT_GT(pic.Count(70, 1280 - 70, 400, 1280 - 20, grey), 30) << "the input field's placeholder";
    EXPECT_LE(list->ActiveCellCount(), 7);
}

}  // namespace
