/*
 * Counts frames down in Update and, at zero, reorders the remembered children by height through
 * their sibling indices.
 */
#include "ui/soldier_ctrl.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace {
// A UI child's height is its anchored position; any other child's its local position.
float LocalY(const engine::Transform& t) {
    if (const auto* rt = t.GetComponent<engine::RectTransform>()) return rt->anchoredPosition.y;
    return t.LocalPosition().y;
}
}  // namespace

void SoldierCtrl::Update() {
    if (--gap <= 0) {
        gap = 20;
        GetChildren();
    }
}

void SoldierCtrl::GetChildren() {
    engine::Transform* self = GetTransform();
    if (!self || self->ChildCount() == 0) return;
    // The list is filled only while empty, so children added later are not sorted until OnEnable
    // clears it.
    if (childTrans.empty()) {
        for (std::size_t i = 0; i < self->ChildCount(); ++i) childTrans.emplace_back(self->GetChild(i));
    }
    std::vector<engine::Transform*> alive;
    for (const auto& t : childTrans) {
        // Children destroyed or moved to another parent since then are skipped.
        if (t && t->Parent() == self) alive.push_back(t.Get());
    }
    // Stable, so children at equal heights do not swap places between sorts.
    std::stable_sort(alive.begin(), alive.end(),
                     [](const engine::Transform* a, const engine::Transform* b) { return LocalY(*a) > LocalY(*b); });
    // Heights 30, -10 and 5 get indices 0, 2 and 1.
    for (std::size_t i = 0; i < alive.size(); ++i) alive[i]->SetSiblingIndex(static_cast<int>(i));
}
