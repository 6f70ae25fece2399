// The recycling list keeps the cells in view by data index: a cell destroyed behind its back
// and a place the source gave no cell for are filled again when the list next moves, the
// counts stay right, and cells come back from the pool placed at their own offsets.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_list_view.h"
#include "engine/ui/scroll_rect.h"
#include "support/engine_fixture.h"

namespace {

using engine::RecyclingListView;
using engine::SceneObject;

// 100 cells of 20 units; the indices in `refused` get no cell.
struct Source : engine::IListDataSource {
    std::set<int> refused;
    int asked = 0;
    int GetNumberOfCells(RecyclingListView&) override { return 100; }
    float GetCellViewSize(RecyclingListView&, int) override { return 20; }
    engine::ListCellView* GetCellView(RecyclingListView& list, int dataIndex, int) override {
        ++asked;
        if (refused.count(dataIndex)) return nullptr;
        return list.GetCellView("cell", [](SceneObject* parent) {
            return SceneObject::Create("cell", parent)->AddComponent<engine::ListCellView>()->Owner();
        });
    }
};

class RecyclingListViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Canvas::SetScreenSize({200, 100});
        SceneObject* root = SceneObject::Create("canvas");
        root->AddComponent<engine::Canvas>();
        SceneObject* view = SceneObject::Create("list", root);
        view->AddComponent<engine::RectTransform>()->Stretch();
        SceneObject* content = SceneObject::Create("content", view);
        list = view->AddComponent<RecyclingListView>();
        list->Scroll()->content = content->AddComponent<engine::RectTransform>();
        list->SetDelegate(&source);
    }
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (auto* c : list->ActiveCells()) {
            out.push_back(c->dataIndex);
            EXPECT_EQ(c->GetComponent<engine::RectTransform>()->anchoredPosition.y, -20.0f * c->dataIndex);
            EXPECT_TRUE(c->Owner()->ActiveSelf());
        }
        return out;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> out;
        for (int i = first; i <= last; ++i) out.push_back(i);
        return out;
    }

    Source source;
    RecyclingListView* list = nullptr;
};

TEST_F(RecyclingListViewTest, ScrollingBothWaysKeepsTheCellsInViewAndReusesTheRest) {
    list->ReloadData();
    // 100 units of view: cells 0..5 (the sixth touches the bottom edge).
    EXPECT_EQ(Shown(), Range(0, 5));
    const struct {
        float position;
        int first, last;
    } steps[] = {{15, 0, 5}, {45, 2, 7}, {300, 14, 20}, {290, 14, 19}, {0, 0, 5}, {1900, 94, 99}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.position);
        list->SetScrollPosition(s.position);
        EXPECT_EQ(Shown(), Range(s.first, s.last));
        EXPECT_EQ(list->ActiveCellCount(), s.last - s.first + 1);
        EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount());
    }
    EXPECT_LE(list->CreatedCellCount(), 8);
}

TEST_F(RecyclingListViewTest, ACellDestroyedBehindItsBackIsReplacedWhenTheListNextMoves) {
    list->ReloadData();
    engine::ListCellView* victim = list->ActiveCells()[3];
    engine::Destroy(victim->Owner());
    Eng().Frame();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 4, 5}));
    const int created = list->CreatedCellCount();
    list->SetScrollPosition(1);
    EXPECT_EQ(Shown(), Range(0, 5));
    EXPECT_EQ(list->ActiveCellCount(), 6);
    EXPECT_EQ(list->CreatedCellCount(), created + 1);
    // Unchanged from then on: nothing more is asked for while nothing is missing.
    const int asked = source.asked;
    list->SetScrollPosition(2);
    EXPECT_EQ(source.asked, asked);
}

TEST_F(RecyclingListViewTest, APlaceWithoutACellIsAskedForAgainUntilItGetsOne) {
    source.refused = {2, 3};
    list->ReloadData();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(list->ActiveCellCount(), 4);
    source.refused = {3};
    list->SetScrollPosition(1);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 4, 5}));
    source.refused.clear();
    list->SetScrollPosition(2);
    EXPECT_EQ(Shown(), Range(0, 5));
    EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount());
    // Scrolled away and back: the places out of view are let go, the ones in view filled.
    list->SetScrollPosition(1000);
    EXPECT_EQ(Shown(), Range(49, 55));
    list->SetScrollPosition(0);
    EXPECT_EQ(Shown(), Range(0, 5));
}

}  // namespace
