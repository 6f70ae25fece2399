#pragma once
// RecyclingListView: a list on a ScrollRect that keeps only the cells in view (and the ones
// a pixel from its edges) alive, taking cells that scrolled out back into a pool per template
// and handing them out again for the cells that scroll in.
//
// Within one scroll update, a cell that scrolls out is handed straight to a place that scrolls
// in and asks for its template: it stays active (no OnDisable / OnEnable between the two data
// indices) and is filled by the source as any pooled cell is. The cells of the update left in
// the pool are deactivated when the update ends.
//
// A data source gives the count, each cell's size along the list and each cell; a source
// makes its cells through GetCellView(template), which reuses a pooled cell of that template
// when there is one. ReloadData lays the content out again (its length: padding, sizes and
// spacing) and asks for the cells in view anew. Cells lie along the content from its top
// (vertical) or its left edge (horizontal); the list sets the content's and the cells'
// anchors for that.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class Prefab;
class RectTransform;
class ScrollRect;
class RecyclingListView;

// The component every cell carries; the list keeps its indices up to date.
class ListCellView : public Component {
public:
    int dataIndex = -1;  // the item it shows
    int cellIndex = -1;  // its place among the cells the list laid out
    // Called by RefreshActiveCellViews on every cell in view.
    virtual void RefreshCellView() {}

private:
    friend class RecyclingListView;
    // In the pool but still active: let go of during the list's current update.
    bool leaving_ = false;
};

class IListDataSource {
public:
    virtual ~IListDataSource() = default;
    virtual int GetNumberOfCells(RecyclingListView& list) = 0;
    virtual float GetCellViewSize(RecyclingListView& list, int dataIndex) = 0;
    virtual ListCellView* GetCellView(RecyclingListView& list, int dataIndex, int cellIndex) = 0;
};

class RecyclingListView : public Component {
public:
    enum class Direction { Vertical = 0, Horizontal = 1 };

    Direction scrollDirection = Direction::Vertical;
    float spacing = 0;
    float paddingStart = 0;  // before the first cell (top or left)
    float paddingEnd = 0;

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    IListDataSource* Delegate() const { return delegate_; }
    // The source; it must outlive the list or be replaced first.
    void SetDelegate(IListDataSource* source) { delegate_ = source; }
    void ReloadData();
    void RefreshActiveCellViews();

    // A cell from `templ` below the content: a pooled one (activated again) or a new copy.
    ListCellView* GetCellView(const std::shared_ptr<const Prefab>& templ);
    // The same from a factory that makes the cell's object below the given parent; cells are
    // pooled by `key`.
    ListCellView* GetCellView(const std::string& key, const std::function<SceneObject*(SceneObject*)>& make);

    ScrollRect* Scroll() const;
    int NumberOfCells() const { return static_cast<int>(sizes_.size()); }
    int ActiveCellCount() const { return activeCount_; }
    int PooledCellCount() const;
    int CreatedCellCount() const { return created_; }
    // The cells in view, in data order.
    std::vector<ListCellView*> ActiveCells() const;
    // Where cell i starts along the content, and the content's length.
    float CellOffset(int dataIndex) const;
    float ContentLength() const { return length_; }
    // How far the list is scrolled from its start, and moving there.
    float ScrollPosition() const;
    void SetScrollPosition(float position);
    // Scrolls so that the cell starts at the view's start.
    void JumpToDataIndex(int dataIndex);
    float ViewLength() const;

private:
    // A place in view: the cell the source gave for it (which may since have been destroyed
    // behind the list's back) and its template, or none given.
    struct Active {
        Ref<ListCellView> cell;
        int pool = -1;  // its template's pool (pools_), or -1 for cells not made through the list
        bool given = false;
    };
    // The cells of one template (key) put back.
    struct Pool {
        std::string key;
        std::vector<Ref<ListCellView>> cells;
    };
    void UpdateVisible(bool force);
    void UpdateCells(bool force);
    // Into the pool; the cell stays active until the update ends (DeactivateLeaving).
    void Recycle(Active& a);
    // Deactivates the cells let go of in this update that nothing took again.
    void DeactivateLeaving();
    // The place of `dataIndex`, the kept range grown to it with empty places.
    Active& PlaceOf(int dataIndex);
    // Takes the first / last place out of the kept range and recycles its cell.
    void RecycleFront();
    void RecycleBack();
    // Asks the source for the cell of place i unless it has one (or, when an object died,
    // unless its cell still lives).
    void Fill(int i, bool anyDied);
    // The pool of `key`, made when it is first asked for.
    int PoolOf(const std::string& key);
    ListCellView* FromPool(int pool);
    ListCellView* CellFrom(int pool, const std::function<SceneObject*(SceneObject*)>& make);
    void Place(ListCellView* cell, int dataIndex);
    RectTransform* Content() const;

    IListDataSource* delegate_ = nullptr;
    mutable Ref<ScrollRect> scroll_;
    std::vector<float> sizes_;
    std::vector<float> offsets_;
    float length_ = 0;
    // The places of the data indices activeFirst_ .. activeFirst_ + size - 1, and how many of
    // them were given a cell.
    std::deque<Active> active_;
    int activeFirst_ = 0;
    int activeCount_ = 0;
    // The death count (Object::DeathCount) at which every given cell was last seen alive.
    std::uint64_t checkedDeaths_ = ~std::uint64_t{0};
    std::vector<Pool> pools_;
    int lastPool_ = -1;  // the pool asked for last (a list mostly has one template)
    // The pool of the template GetCellView(prefab) was last called with.
    const Prefab* lastPrefab_ = nullptr;
    int lastPrefabPool_ = -1;
    std::vector<Ref<ListCellView>> leaving_;    // pooled in this update, still active
    int pendingPool_ = -1;                      // the template of the cell being asked for
    std::size_t firstHint_ = 0, lastHint_ = 0;  // where the view's ends were found last
    float lastPosition_ = -1e30f;
    float lastView_ = -1;
    int created_ = 0;
    bool loaded_ = false;
};

}  // namespace engine
