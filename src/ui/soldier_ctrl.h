#pragma once
// SoldierCtrl: keeps the drawing order of its children in step with their height: every 20
// frames (the first time 10 frames after it is enabled) the children it took at the first
// sort are ordered by local y, highest first, so that lower ones are drawn later, in front.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Transform;
}

class SoldierCtrl : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> childTrans;
    int gap = 10;

    void OnEnable() override {
        gap = 10;
        childTrans.clear();
    }
    void Update() override;
    void GetChildren();
};
