#include "engine/ui/recycling_list_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/asset/prefab.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine {
namespace {
std::string PrefabKey(const Prefab* p) { return "prefab:" + std::to_string(reinterpret_cast<std::uintptr_t>(p)); }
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
    for (const auto& [key, cells] : pool_) {
        for (const auto& c : cells) n += c ? 1 : 0;
    }
    return n;
}

std::vector<ListCellView*> RecyclingListView::ActiveCells() const {
    std::vector<ListCellView*> out;
    for (const auto& [index, a] : active_) {
        if (a.cell) out.push_back(a.cell.Get());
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
    for (auto& [index, a] : active_) Recycle(a);
    active_.clear();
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
        auto it = std::upper_bound(offsets_.begin(), offsets_.end(), lo);
        first = std::max(0, static_cast<int>(it - offsets_.begin()) - 1);
        while (first < n && offsets_[static_cast<std::size_t>(first)] + sizes_[static_cast<std::size_t>(first)] < lo)
            ++first;
        auto jt = std::upper_bound(offsets_.begin(), offsets_.end(), hi);
        last = static_cast<int>(jt - offsets_.begin()) - 1;
        last = std::min(last, n - 1);
    }
    // Cells scrolled out lie at the ends of the kept ones.
    while (!active_.empty() && active_.begin()->first < first) {
        Recycle(active_.begin()->second);
        active_.erase(active_.begin());
    }
    while (!active_.empty() && std::prev(active_.end())->first > last) {
        Recycle(std::prev(active_.end())->second);
        active_.erase(std::prev(active_.end()));
    }
    if (!delegate_) {
        std::erase_if(active_, [](const auto& entry) { return !entry.second.cell; });
        return;
    }
    // The cells in view that are still missing (or were destroyed behind the list's back),
    // walking the ones kept alongside.
    auto at = active_.lower_bound(first);
    for (int i = first; i <= last; ++i) {
        if (at != active_.end() && at->first == i) {
            if (at->second.cell) {
                ++at;
                continue;
            }
            at = active_.erase(at);
        }
        pendingKey_.clear();
        ListCellView* cell = delegate_->GetCellView(*this, i, i);
        if (cell) {
            cell->dataIndex = i;
            cell->cellIndex = i;
            Place(cell, i);
        }
        // The source may have changed the list while it made the cell.
        at = active_.lower_bound(i);
        if (!cell) continue;
        if (at != active_.end() && at->first == i) at->second = Active{Ref<ListCellView>(cell), pendingKey_};
        else at = active_.emplace_hint(at, i, Active{Ref<ListCellView>(cell), pendingKey_});
        ++at;
    }
    first_ = first;
    last_ = last;
}

void RecyclingListView::Place(ListCellView* cell, int dataIndex) {
    auto* rt = cell->GetComponent<RectTransform>();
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
    cell->Owner()->SetActive(false);
    cell->dataIndex = -1;
    cell->cellIndex = -1;
    pool_[a.key].push_back(a.cell);
}

ListCellView* RecyclingListView::FromPool(const std::string& key) {
    auto it = pool_.find(key);
    if (it == pool_.end()) return nullptr;
    auto& cells = it->second;
    while (!cells.empty()) {
        Ref<ListCellView> c = cells.back();
        cells.pop_back();
        if (c) {
            c->Owner()->SetActive(true);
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
    const std::string key = PrefabKey(templ.get());
    return GetCellView(key, [&](SceneObject* parent) { return templ->Instantiate(parent); });
}

ListCellView* RecyclingListView::GetCellView(const std::string& key,
                                             const std::function<SceneObject*(SceneObject*)>& make) {
    pendingKey_ = key;
    if (ListCellView* c = FromPool(key)) return c;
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
