#include "engine/ui/recycling_list_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/asset/prefab.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine {
namespace {
std::string PrefabKey(const Prefab* p) { return "prefab:" + std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

// The first index whose offset is above `x` (std::upper_bound), searched outwards from `hint`,
// where it was the last time: a list scrolled a little finds it in a step or two.
std::size_t UpperBoundNear(const std::vector<float>& v, float x, std::size_t hint) {
    const std::size_t n = v.size();
    const auto at = [&](std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(std::upper_bound(v.begin() + static_cast<std::ptrdiff_t>(from),
                                                         v.begin() + static_cast<std::ptrdiff_t>(to), x) -
                                        v.begin());
    };
    hint = std::min(hint, n);
    std::size_t step = 1;
    if (hint < n && !(x < v[hint])) {
        // v[known] <= x: the answer lies after it.
        std::size_t known = hint;
        for (;;) {
            const std::size_t probe = known + step;
            if (probe >= n) return at(known + 1, n);
            if (x < v[probe]) return at(known + 1, probe);
            known = probe;
            step *= 2;
        }
    }
    // The answer is at most `above`.
    std::size_t above = hint;
    for (;;) {
        if (above < step) return at(0, above);
        const std::size_t probe = above - step;
        if (!(x < v[probe])) return at(probe + 1, above);
        above = probe;
        step *= 2;
    }
}
}  // namespace

void RecyclingListView::Awake() {
    if (!GetComponent<ScrollRect>()) Owner()->AddComponent<ScrollRect>();
}

void RecyclingListView::OnDestroy() { delegate_ = nullptr; }

// Asked for several times a frame: the view's scroll rect is kept while it lives.
ScrollRect* RecyclingListView::Scroll() const {
    if (ScrollRect* s = scroll_.Get()) return s;
    ScrollRect* s = GetComponent<ScrollRect>();
    scroll_ = s;
    return s;
}

RectTransform* RecyclingListView::Content() const {
    const ScrollRect* s = Scroll();
    return s ? s->content.Get() : nullptr;
}

int RecyclingListView::PooledCellCount() const {
    int n = 0;
    for (const Pool& pool : pools_) {
        for (const auto& c : pool.cells) n += c ? 1 : 0;
    }
    return n;
}

std::vector<ListCellView*> RecyclingListView::ActiveCells() const {
    std::vector<ListCellView*> out;
    for (const Active& a : active_) {
        if (ListCellView* c = a.cell.Get()) out.push_back(c);
    }
    return out;
}

float RecyclingListView::CellOffset(int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= NumberOfCells()) return 0;
    return offsets_[static_cast<std::size_t>(dataIndex)];
}

float RecyclingListView::ViewLength() const {
    const ScrollRect* s = Scroll();
    if (!s) return 0;
    const Rect v = s->ViewBounds();
    return scrollDirection == Direction::Vertical ? v.height : v.width;
}

float RecyclingListView::ScrollPosition() const {
    const RectTransform* c = Content();
    if (!c) return 0;
    return scrollDirection == Direction::Vertical ? c->anchoredPosition.y : -c->anchoredPosition.x;
}

void RecyclingListView::SetScrollPosition(float position) {
    RectTransform* c = Content();
    if (!c) return;
    if (scrollDirection == Direction::Vertical) c->anchoredPosition.y = position;
    else c->anchoredPosition.x = -position;
    if (ScrollRect* s = Scroll()) s->StopMovement();
    UpdateVisible(false);
}

void RecyclingListView::JumpToDataIndex(int dataIndex) {
    const float most = std::max(0.0f, length_ - ViewLength());
    SetScrollPosition(std::clamp(CellOffset(dataIndex), 0.0f, most));
}

void RecyclingListView::ReloadData() {
    // Out of the list before their objects are deactivated, whose hooks may call back.
    std::deque<Active> kept;
    kept.swap(active_);
    activeCount_ = 0;
    for (Active& a : kept) Recycle(a);
    sizes_.clear();
    offsets_.clear();
    length_ = paddingStart + paddingEnd;
    loaded_ = true;
    if (delegate_) {
        const int n = std::max(0, delegate_->GetNumberOfCells(*this));
        sizes_.resize(static_cast<std::size_t>(n));
        offsets_.resize(static_cast<std::size_t>(n));
        float at = paddingStart;
        for (int i = 0; i < n; ++i) {
            float size = delegate_->GetCellViewSize(*this, i);
            if (!std::isfinite(size) || size < 0) size = 0;
            sizes_[static_cast<std::size_t>(i)] = size;
            offsets_[static_cast<std::size_t>(i)] = at;
            at += size + (i + 1 < n ? spacing : 0);
        }
        length_ = at + paddingEnd;
    }
    if (RectTransform* c = Content()) {
        if (scrollDirection == Direction::Vertical) {
            c->anchorMin = {0, 1};
            c->anchorMax = {1, 1};
            c->pivot = {0, 1};
            c->sizeDelta = {0, length_};
        } else {
            c->anchorMin = {0, 0};
            c->anchorMax = {0, 1};
            c->pivot = {0, 1};
            c->sizeDelta = {length_, 0};
        }
    }
    UpdateVisible(true);
}

void RecyclingListView::RefreshActiveCellViews() {
    for (ListCellView* c : ActiveCells()) c->RefreshCellView();
}

void RecyclingListView::LateUpdate() {
    if (loaded_) UpdateVisible(false);
}

void RecyclingListView::UpdateVisible(bool force) {
    // Every way out of the update lets the cells nothing took again go.
    struct Leave {
        RecyclingListView& list;
        ~Leave() { list.DeactivateLeaving(); }
    } leave{*this};
    UpdateCells(force);
}

void RecyclingListView::DeactivateLeaving() {
    if (leaving_.empty()) return;
    // Hooks of the deactivated objects may call back into the list, which may let more cells
    // go or take some of these again: the list is taken first, and a cell taken again is no
    // longer leaving.
    std::vector<Ref<ListCellView>> leaving;
    leaving.swap(leaving_);
    for (const Ref<ListCellView>& ref : leaving) {
        ListCellView* cell = ref.Get();
        if (!cell || !cell->leaving_) continue;
        cell->leaving_ = false;
        cell->Owner()->SetActive(false);
    }
    // Its storage serves the next update, unless a hook let go of more cells meanwhile.
    if (leaving_.empty()) {
        leaving.clear();
        leaving_.swap(leaving);
    }
}

void RecyclingListView::UpdateCells(bool force) {
    const float position = ScrollPosition();
    const float view = ViewLength();
    if (!force && position == lastPosition_ && view == lastView_) return;
    lastPosition_ = position;
    lastView_ = view;
    const int n = NumberOfCells();
    int first = 0, last = -1;
    if (n > 0 && view > 0) {
        // Cells touching [position - 1, position + view + 1].
        const float lo = position - 1, hi = position + view + 1;
        const std::size_t above = UpperBoundNear(offsets_, lo, firstHint_);
        firstHint_ = above;
        first = std::max(0, static_cast<int>(above) - 1);
        while (first < n && offsets_[static_cast<std::size_t>(first)] + sizes_[static_cast<std::size_t>(first)] < lo)
            ++first;
        const std::size_t beyond = UpperBoundNear(offsets_, hi, lastHint_);
        lastHint_ = beyond;
        last = static_cast<int>(beyond) - 1;
        last = std::min(last, n - 1);
    }
    // Cells scrolled out lie at the ends of the kept ones.
    while (!active_.empty() && activeFirst_ < first) RecycleFront();
    while (!active_.empty() && activeFirst_ + static_cast<int>(active_.size()) - 1 > last) RecycleBack();
    if (!delegate_) {
        // Nothing can fill a place again: the ones whose cell was destroyed are given up.
        for (Active& a : active_) {
            if (a.given && !a.cell) {
                a = Active{};
                --activeCount_;
            }
        }
        while (!active_.empty() && !active_.front().given) RecycleFront();
        while (!active_.empty() && !active_.back().given) RecycleBack();
        return;
    }
    if (first > last) return;
    // The cells in view that are still missing (or were destroyed behind the list's back). The
    // kept range, grown to the view, is looked through only when it had empty places or an
    // object died since every cell in it was last seen alive; otherwise only the places it
    // grew by are filled.
    const int keptFirst = activeFirst_;
    const int keptEnd = activeFirst_ + static_cast<int>(active_.size());
    const bool whole = active_.empty() || static_cast<int>(active_.size()) != activeCount_;
    PlaceOf(first);
    PlaceOf(last);
    const std::uint64_t deaths = Object::DeathCount();
    const bool anyDied = deaths != checkedDeaths_;
    if (!anyDied && static_cast<int>(active_.size()) == activeCount_) return;
    checkedDeaths_ = deaths;
    if (anyDied || whole) {
        for (int i = first; i <= last; ++i) Fill(i, anyDied);
        return;
    }
    for (int i = first; i < keptFirst; ++i) Fill(i, false);
    for (int i = keptEnd; i <= last; ++i) Fill(i, false);
}

void RecyclingListView::Fill(int i, bool anyDied) {
    {
        Active& at = PlaceOf(i);
        if (at.given) {
            if (!anyDied || at.cell) return;
            at = Active{};
            --activeCount_;
        }
    }
    pendingPool_ = -1;
    ListCellView* cell = delegate_->GetCellView(*this, i, i);
    // The source may have changed the list while it made the cell: the place is looked up anew.
    Active& a = PlaceOf(i);
    if (!cell) return;
    cell->dataIndex = i;
    cell->cellIndex = i;
    Place(cell, i);
    if (!a.given) ++activeCount_;
    a = Active{Ref<ListCellView>(cell), pendingPool_, true};
}

RecyclingListView::Active& RecyclingListView::PlaceOf(int dataIndex) {
    if (active_.empty()) activeFirst_ = dataIndex;
    for (; dataIndex < activeFirst_; --activeFirst_) active_.emplace_front();
    while (dataIndex >= activeFirst_ + static_cast<int>(active_.size())) active_.emplace_back();
    return active_[static_cast<std::size_t>(dataIndex - activeFirst_)];
}

void RecyclingListView::RecycleFront() {
    Active a = std::move(active_.front());
    active_.pop_front();
    ++activeFirst_;
    if (a.given) --activeCount_;
    Recycle(a);
}

void RecyclingListView::RecycleBack() {
    Active a = std::move(active_.back());
    active_.pop_back();
    if (a.given) --activeCount_;
    Recycle(a);
}

void RecyclingListView::Place(ListCellView* cell, int dataIndex) {
    // The cell's RectTransform as the UI walk keeps it (a cell comes back every few frames).
    RectTransform* rt = UiWalkRecordOf(*cell->Owner()).rect;
    if (!rt) rt = cell->Owner()->AddComponent<RectTransform>();
    const float offset = offsets_[static_cast<std::size_t>(dataIndex)];
    const float size = sizes_[static_cast<std::size_t>(dataIndex)];
    if (scrollDirection == Direction::Vertical) {
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {0, -offset};
        rt->sizeDelta = {0, size};
    } else {
        rt->anchorMin = {0, 0};
        rt->anchorMax = {0, 1};
        rt->pivot = {0, 0.5f};
        rt->anchoredPosition = {offset, 0};
        rt->sizeDelta = {size, 0};
    }
}

void RecyclingListView::Recycle(Active& a) {
    ListCellView* cell = a.cell.Get();
    if (!cell) return;
    cell->dataIndex = -1;
    cell->cellIndex = -1;
    const int pool = a.pool >= 0 && a.pool < static_cast<int>(pools_.size()) ? a.pool : PoolOf(std::string());
    pools_[static_cast<std::size_t>(pool)].cells.push_back(a.cell);
    if (!cell->leaving_) {
        cell->leaving_ = true;
        leaving_.push_back(a.cell);
    }
}

int RecyclingListView::PoolOf(const std::string& key) {
    if (lastPool_ >= 0 && pools_[static_cast<std::size_t>(lastPool_)].key == key) return lastPool_;
    for (std::size_t i = 0; i < pools_.size(); ++i) {
        if (pools_[i].key == key) return lastPool_ = static_cast<int>(i);
    }
    pools_.push_back(Pool{key, {}});
    return lastPool_ = static_cast<int>(pools_.size()) - 1;
}

ListCellView* RecyclingListView::FromPool(int pool) {
    auto& cells = pools_[static_cast<std::size_t>(pool)].cells;
    while (!cells.empty()) {
        Ref<ListCellView> c = std::move(cells.back());
        cells.pop_back();
        if (c) {
            // A cell let go of in this update is still active: it goes straight to its new place.
            c->leaving_ = false;
            if (!c->Owner()->ActiveSelf()) c->Owner()->SetActive(true);
            return c.Get();
        }
    }
    return nullptr;
}

ListCellView* RecyclingListView::GetCellView(const std::shared_ptr<const Prefab>& templ) {
    if (!templ) {
        Log::Error("RecyclingListView " + Owner()->Name() + ": no cell template");
        return nullptr;
    }
    // Pooled by the template's address; the key is made once per template in a row.
    if (templ.get() != lastPrefab_ || lastPrefabPool_ < 0) {
        lastPrefabPool_ = PoolOf(PrefabKey(templ.get()));
        lastPrefab_ = templ.get();
    }
    return CellFrom(lastPrefabPool_, [&](SceneObject* parent) { return templ->Instantiate(parent); });
}

ListCellView* RecyclingListView::GetCellView(const std::string& key,
                                             const std::function<SceneObject*(SceneObject*)>& make) {
    return CellFrom(PoolOf(key), make);
}

ListCellView* RecyclingListView::CellFrom(int pool, const std::function<SceneObject*(SceneObject*)>& make) {
    pendingPool_ = pool;
    if (ListCellView* c = FromPool(pool)) return c;
    RectTransform* content = Content();
    SceneObject* parent = content ? content->Owner() : Owner();
    SceneObject* o = make ? make(parent) : nullptr;
    if (!o) return nullptr;
    if (o->Parent() != parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    ListCellView* cell = o->GetComponent<ListCellView>();
    if (!cell) {
        Log::Error("RecyclingListView " + Owner()->Name() + ": the cell " + o->Name() + " has no cell view");
        engine::Destroy(o);
        return nullptr;
    }
    if (!o->ActiveSelf()) o->SetActive(true);
    ++created_;
    return cell;
}

}  // namespace engine
