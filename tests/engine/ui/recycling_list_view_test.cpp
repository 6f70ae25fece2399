// The recycling list keeps the cells in view by data index: a cell destroyed behind its back
// and a place the source gave no cell for are filled again when the list next moves, the
// counts stay right, and cells come back from the pool placed at their own offsets. A cell
// that scrolls out is handed straight to a place scrolling in within the same update; the
// ones nothing takes are deactivated when the update ends.
#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// A cell that counts its hooks and can call back into its list while it is switched off.
struct CountedCell : engine::ListCellView {
    int enabled = 0, disabled = 0;
    std::function<void(CountedCell&)> onDisable;
    void OnEnable() override { ++enabled; }
    void OnDisable() override {
        ++disabled;
        if (onDisable) onDisable(*this);
    }
};

// 100 cells of 20 units; the indices in `refused` get no cell, the ones in `other` come from a
// second template, the ones in `own` are made by the source itself. Each cell asked for is recorded with whether it was active when the source
// got it.
struct Source : engine::IListDataSource {
    std::set<int> refused;
    std::set<int> other;
    std::set<int> own;  // cells the source makes without the list
    int asked = 0;
    struct Filled {
        int dataIndex;
        CountedCell* cell;
        bool active;
    };
    std::vector<Filled> filled;
    std::function<float(int)> size;  // 20 each unless set
    int GetNumberOfCells(RecyclingListView&) override { return 100; }
    float GetCellViewSize(RecyclingListView&, int dataIndex) override { return size ? size(dataIndex) : 20; }
    engine::ListCellView* GetCellView(RecyclingListView& list, int dataIndex, int) override {
        ++asked;
        if (refused.count(dataIndex)) return nullptr;
        if (own.count(dataIndex)) {
            // Made by the source itself, not through the list.
            SceneObject* o = SceneObject::Create("own", list.Scroll()->content->Owner());
            auto* cell = o->AddComponent<CountedCell>();
            filled.push_back({dataIndex, cell, true});
            return cell;
        }
        auto* cell = static_cast<CountedCell*>(
            list.GetCellView(other.count(dataIndex) ? "other" : "cell", [](SceneObject* parent) {
                return SceneObject::Create("cell", parent)->AddComponent<CountedCell>()->Owner();
            }));
        filled.push_back({dataIndex, cell, cell->Owner()->ActiveInHierarchy()});
        return cell;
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

TEST_F(RecyclingListViewTest, CellsOfUnequalSizesInViewMatchTheirOffsetsWhereverTheListMoves) {
    source.size = [](int i) { return static_cast<float>(5 + (i * 7) % 31); };
    list->ReloadData();
    // Small steps both ways, jumps both ways, past both ends.
    const float positions[] = {0, 3, 9, 30, 31, 200, 190, 189, 1500, 1490, 10, 1700, 5000, -50, 0, 880, 881, 2};
    for (float position : positions) {
        SCOPED_TRACE(position);
        list->SetScrollPosition(position);
        std::vector<int> expected;
        for (int i = 0; i < list->NumberOfCells(); ++i) {
            const float at = list->CellOffset(i), end = at + source.size(i);
            if (end >= position - 1 && at <= position + 100 + 1) expected.push_back(i);
        }
        std::vector<int> shown;
        for (auto* c : list->ActiveCells()) {
            shown.push_back(c->dataIndex);
            EXPECT_EQ(c->GetComponent<engine::RectTransform>()->anchoredPosition.y, -list->CellOffset(c->dataIndex));
        }
        EXPECT_EQ(shown, expected);
    }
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

TEST_F(RecyclingListViewTest, ACellScrolledOutIsHandedToThePlaceScrollingInWithoutBeingSwitchedOff) {
    list->ReloadData();
    auto* first = static_cast<CountedCell*>(list->ActiveCells()[0]);
    ASSERT_EQ(first->enabled, 1);
    const int created = list->CreatedCellCount();
    // One cell out at the top (0), one in at the bottom (6): the same cell, filled anew.
    source.filled.clear();
    list->SetScrollPosition(21);
    EXPECT_EQ(Shown(), Range(1, 6));
    ASSERT_EQ(source.filled.size(), 1u);
    EXPECT_EQ(source.filled[0].dataIndex, 6);
    EXPECT_EQ(source.filled[0].cell, first);
    EXPECT_TRUE(source.filled[0].active);
    EXPECT_EQ(first->dataIndex, 6);
    EXPECT_EQ(first->enabled, 1);
    EXPECT_EQ(first->disabled, 0);
    EXPECT_EQ(list->CreatedCellCount(), created);
    EXPECT_EQ(list->PooledCellCount(), 0);
}

TEST_F(RecyclingListViewTest, CellsNothingTookAgainAreSwitchedOffWhenTheUpdateEnds) {
    // Cells 6 and 7 come from another template: the two cells of the first template that
    // scroll out are not theirs, and end the update switched off in the pool.
    source.other = {6, 7};
    list->ReloadData();
    std::vector<engine::ListCellView*> before = list->ActiveCells();
    source.filled.clear();
    list->SetScrollPosition(41);
    EXPECT_EQ(Shown(), Range(2, 7));
    ASSERT_EQ(source.filled.size(), 2u);
    for (const auto& f : source.filled) {
        EXPECT_TRUE(f.active);
        EXPECT_NE(f.cell, before[0]);
        EXPECT_NE(f.cell, before[1]);
    }
    for (int i : {0, 1}) {
        auto* gone = static_cast<CountedCell*>(before[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(gone->Owner()->ActiveSelf());
        EXPECT_EQ(gone->disabled, 1);
        EXPECT_EQ(gone->dataIndex, -1);
    }
    EXPECT_EQ(list->PooledCellCount(), 2);
    // Back up: the pooled ones come out again, switched on once more.
    list->SetScrollPosition(0);
    EXPECT_EQ(Shown(), Range(0, 5));
    for (int i : {0, 1}) {
        auto* back = static_cast<CountedCell*>(before[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(back->Owner()->ActiveSelf());
        EXPECT_EQ(back->enabled, 2);
    }
    EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount());

    // A reload hands the cells in view back to the places it fills again (in the pool's order):
    // the same cells, none switched off.
    std::map<engine::ListCellView*, int> disabled;
    for (auto* c : list->ActiveCells()) disabled[c] = static_cast<CountedCell*>(c)->disabled;
    list->ReloadData();
    EXPECT_EQ(Shown(), Range(0, 5));
    std::map<engine::ListCellView*, int> after;
    for (auto* c : list->ActiveCells()) after[c] = static_cast<CountedCell*>(c)->disabled;
    EXPECT_EQ(after, disabled);
}

TEST_F(RecyclingListViewTest, AHookOfACellSwitchedOffAtTheEndSeesTheListConsistentAndMayMoveIt) {
    list->ReloadData();
    // From 6 on the cells come from the other template, so none of 0..5 is taken again.
    source.other = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The first cell switched off scrolls the list further, which lets go of more cells and
    // asks for new ones in the middle of the update's end.
    int calls = 0;
    struct Seen {
        int active, pooled, created;
        bool inView;
    };
    std::vector<Seen> seen;
    for (auto* c : list->ActiveCells()) {
        static_cast<CountedCell*>(c)->onDisable = [&](CountedCell& self) {
            bool inView = false;
            for (auto* a : list->ActiveCells()) inView = inView || a == &self;
            seen.push_back({list->ActiveCellCount(), list->PooledCellCount(), list->CreatedCellCount(), inView});
            if (calls++ == 0) list->SetScrollPosition(200);
        };
    }
    list->SetScrollPosition(121);  // 0..5 out, 6..11 in
    EXPECT_EQ(Shown(), Range(9, 15));
    ASSERT_EQ(seen.size(), 6u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.inView);
        EXPECT_EQ(s.active + s.pooled, s.created);
    }
    EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount());
    int activeObjects = 0;
    const SceneObject* content = list->Scroll()->content->Owner();
    for (std::size_t i = 0; i < content->ChildCount(); ++i) {
        const SceneObject* child = content->Child(i);
        activeObjects += child && child->ActiveSelf() ? 1 : 0;
    }
    EXPECT_EQ(activeObjects, list->ActiveCellCount());
}

TEST_F(RecyclingListViewTest, EachTemplatesCellsComeBackOnlyForThatTemplate) {
    source.other = {1, 3};
    source.own = {2};
    list->ReloadData();
    std::map<engine::ListCellView*, char> made;  // which template made each cell
    const auto record = [&] {
        for (const auto& f : source.filled) {
            const char kind = source.own.count(f.dataIndex) ? 'o' : source.other.count(f.dataIndex) ? 'b' : 'a';
            auto [it, fresh] = made.emplace(f.cell, kind);
            EXPECT_EQ(it->second, kind) << "cell " << f.dataIndex << " came from another template's pool";
        }
        source.filled.clear();
    };
    record();
    // Away and back, twice: every template's cells go to their own pool and come back from it.
    for (int round = 0; round < 2; ++round) {
        list->SetScrollPosition(500);
        record();
        list->SetScrollPosition(0);
        record();
        EXPECT_EQ(Shown(), Range(0, 5));
    }
    // The source made its own cell three times (once per time it came into view): each is
    // pooled apart and never handed out for a template.
    EXPECT_EQ(list->ActiveCellCount() + list->PooledCellCount(), list->CreatedCellCount() + 3);
}

}  // namespace
