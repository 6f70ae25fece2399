#pragma once
// The local position of a UI object is its anchored position (z from its transform); of any
// other object, its transform's local position.

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace UIUtil {

inline engine::Vector3 UiLocalPosition(const engine::SceneObject* o) {
    if (const auto* rt = o->GetComponent<engine::RectTransform>())
        return {rt->anchoredPosition.x, rt->anchoredPosition.y, o->GetTransform()->LocalPosition().z};
    return o->GetTransform()->LocalPosition();
}

inline void SetUiLocalPosition(engine::SceneObject* o, engine::Vector3 p) {
    if (auto* rt = o->GetComponent<engine::RectTransform>()) {
        rt->anchoredPosition = {p.x, p.y};
        engine::Vector3 l = o->GetTransform()->LocalPosition();
        l.z = p.z;
        o->GetTransform()->SetLocalPosition(l);
        return;
    }
    o->GetTransform()->SetLocalPosition(p);
}

}  // namespace UIUtil
