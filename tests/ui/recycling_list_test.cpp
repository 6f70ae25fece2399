// A recycling list fed by a Lua table through ScrollerController: cells in view only, cells
// reused while scrolling, one-based indices for the script, sizes from a Lua list.
#include <memory>
#include <set>
#include <vector>

#include "engine/asset/prefab.h"
#include "engine/luabind/lua_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list_view.h"
#include "engine/ui/scroll_rect.h"
#include "ui/scroller_controller.h"

namespace {

using engine::RectTransform;
using engine::RecyclingListView;
using engine::SceneObject;

// Builds a canvas, a stretched list and its content, and connects the controller to a cell prefab
// and a Lua table that records each fill. The tests set the count, sizes and callback, and then
// call LoadData.
class RecyclingListTest : public testsupport::LuaTest {
protected:
    void SetUp() override {
        engine::Canvas::SetScreenSize({400, 300});
        SceneObject* canvas = SceneObject::Create("canvas");
        canvas->AddComponent<engine::Canvas>();
        SceneObject* view = SceneObject::Create("list", canvas);
        // Stretching gives the view the full 300 units of the screen's height. The expected cell
        // counts below depend on that height.
        view->AddComponent<RectTransform>()->Stretch();
        SceneObject* content = SceneObject::Create("content", view);
        list = view->AddComponent<RecyclingListView>();
        list->Scroll()->content = content->AddComponent<RectTransform>();
        list->Scroll()->horizontal = false;
        controller = view->AddComponent<ScrollerController>();
        controller->scroller = list;
        std::vector<engine::ContentIssue> issues;
        controller->cellViewPrefab =
            engine::Prefab::Read(R"({"name": "cell", "components": [{"type": "CellView"}]})", issues);
        ASSERT_TRUE(controller->cellViewPrefab) << (issues.empty() ? "" : issues[0].message);
        // Fill leaves two traces: the index it was given, in call order, and a new name on the
        // cell object, which lets a test find the cell by its path.
        lua_.DoString(R"(
            filler = {calls = {}}
            function filler.Fill(self, index, go)
                self.calls[#self.calls + 1] = index
                go.name = "cell" .. index
            end
        )");
    }
    // The table is wrapped while it is still on top of the stack. The pop afterwards leaves the
    // stack as it was before the call.
    engine::lua::LuaTable Global(const char* name) {
        lua_State* L = lua_.L();
        lua_getglobal(L, name);
        engine::lua::LuaTable t(L, -1);
        lua_pop(L, 1);
        return t;
    }
    // A set makes the comparison independent of the order in which cells were created or reused.
    std::set<int> ShownIndices() const {
        std::set<int> out;
        for (auto* c : list->ActiveCells()) out.insert(c->dataIndex);
        return out;
    }

    RecyclingListView* list = nullptr;
    ScrollerController* controller = nullptr;
};

TEST_F(RecyclingListTest, OnlyCellsInViewLiveAndScrolledOutOnesAreReused) {
    controller->SetCellNum(100);
    controller->SetCellSize(30);
    controller->SetTableAndFunc(Global("filler"), "Fill");
    controller->LoadData();
    EXPECT_EQ(list->ContentLength(), 3000);
    // 300 units of view show cells 0..9 and the one touching the bottom edge.
    std::set<int> want;
    // Cell 10 starts at 10 × 30 = 300, exactly on the bottom edge, and touching counts as in view.
    for (int i = 0; i <= 10; ++i) want.insert(i);
    EXPECT_EQ(ShownIndices(), want);
    EXPECT_EQ(Eval<double>("return filler.calls[1]"), 1);  // one-based for the script
    EXPECT_EQ(Eval<std::string>("return SceneObject.Find('canvas/list/content/cell1') and 'yes' or 'no'"), "yes");

    for (int frame = 0; frame < 300; ++frame) {
        list->SetScrollPosition(static_cast<float>(frame) * 9);
        Eng().Frame();
        // Twelve is reached when cells touch both edges. At position 90 the view covers 90 to 390,
        // so cell 2 (60..90) and cell 13 (390..420) both count, giving 2 to 13.
        EXPECT_LE(list->ActiveCellCount(), 12);
    }
    EXPECT_LE(list->CreatedCellCount(), 13);
    // A created cell is either shown or waiting in the pool. A difference here would mean one was
    // lost or counted twice.
    EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount());
    // Scrolled to 2691: cells 89 (2670..2700) to 99 are in view, each placed at its offset.
    for (auto* c : list->ActiveCells()) {
        EXPECT_GE(c->dataIndex, 89);
        EXPECT_EQ(c->GetComponent<RectTransform>()->anchoredPosition.y, -30.0f * static_cast<float>(c->dataIndex));
        EXPECT_TRUE(c->Owner()->ActiveSelf());
    }
    // The last cell filled is data index 99, which the script sees as 100.
    EXPECT_EQ(Eval<double>("return filler.calls[#filler.calls]"), 100);
}

TEST_F(RecyclingListTest, SizesComeFromTheLuaListAndAMissingTableStillGivesCells) {
    // A number, a numeric string, a word and a number: the string converts, while the word falls
    // back to the common size.
    lua_.DoString("sizes = {50, '25.5', 'wide', 40}");
    controller->SetCellNum(4);
    controller->SetCellSizeList(Global("sizes"));
    EXPECT_EQ(controller->CalcSize(list, 0), 50);
    EXPECT_FLOAT_EQ(controller->CalcSize(list, 1), 25.5f);
    EXPECT_EQ(controller->CalcSize(list, 2), 10);  // not a number: the common size, reported
    // The message uses the script's one-based position, so data index 2 appears as 3. It is
    // counted before LoadData, so only the direct CalcSize calls can have logged it.
    EXPECT_EQ(log_.Count(engine::LogType::Error, "CellSizeList[3]"), 1);
    controller->LoadData();
    // A cell's offset is the sum of the sizes before it, here 85.5. With the last cell the content
    // is 125.5 long, well within 300, so all four cells are shown.
    EXPECT_EQ(list->CellOffset(3), 50 + 25.5f + 10);
    EXPECT_EQ(list->ActiveCellCount(), 4);
    // No table was set, so each of the four cells reports once and still appears.
    EXPECT_EQ(log_.Count(engine::LogType::Error, "ScrollController script,'component' or 'funcName' is a null value"),
              4);

    // The same set-up from a script.
    lua_.DoString(R"(
        local c = SceneObject.Find("canvas/list"):GetComponent("ScrollerController")
        c.CellNum = 3
        c.CellSizeList = nil
        c.CellSize = 20
        c:SetTableAndFunc(filler, "Fill")
        c:LoadData()
        count = #filler.calls
        size = c:CalcSize(nil, 0)
    )");
    // Nothing had called the filler before this script, so the three entries are exactly the three
    // new cells.
    EXPECT_EQ(Eval<double>("return count"), 3);
    // Clearing the size list brings back the common size, and CalcSize accepts nil for the
    // scroller.
    EXPECT_EQ(Eval<double>("return size"), 20);
    ExpectError("SceneObject.Find('canvas/list'):GetComponent('ScrollerController').CellNum = 'many'", "CellNum");
}

}  // namespace
