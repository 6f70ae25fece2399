#pragma once
// Radish: a radish pickup. A touch by a rabbit flies it to the HUD spot, counts it and puts it
// back, hidden, where it was; it is collectable again as soon as its flight ends and shown
// again when its piece or group is reset.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_renderer.h"

class RadishControl;

class Radish : public engine::Component {
public:
    engine::Ref<engine::Transform> mParentNode;
    engine::Vector3 mv3Tran;
    bool mbFirst = true;
    engine::Ref<engine::SpriteRenderer> mSpriteRadish;
    engine::Ref<RadishControl> mRadishControl;
    engine::Ref<engine::Transform> RadishObj;
    engine::Vector3 mv3Target;

    void Awake() override;
    void Start() override;

    void EatRadish();
    void startUpdateRadish();

private:
    engine::Routine Collect();
};
