#pragma once
// RecyclingListView: a list on a ScrollRect that keeps only the cells in view (and the ones
// a pixel from its edges) alive, taking cells that scrolled out back into a pool per template
// and handing them out again for the cells that scroll in.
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
#include <map>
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
        std::string key;
        bool given = false;
    };
    void UpdateVisible(bool force);
    void Recycle(Active& a);
    // The place of `dataIndex`, the kept range grown to it with empty places.
    Active& PlaceOf(int dataIndex);
    // Takes the first / last place out of the kept range and recycles its cell.
    void RecycleFront();
    void RecycleBack();
    ListCellView* FromPool(const std::string& key);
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
    // Places in the kept range without a cell given, and the death count (Object::DeathCount)
    // at which every given cell was last seen alive.
    int holes_ = 0;
    std::uint64_t checkedDeaths_ = ~std::uint64_t{0};
    std::map<std::string, std::vector<Ref<ListCellView>>> pool_;
    std::string pendingKey_;  // the template of the cell being asked for
    float lastPosition_ = -1e30f;
    float lastView_ = -1;
    int created_ = 0;
    bool loaded_ = false;
};

}  // namespace engine
