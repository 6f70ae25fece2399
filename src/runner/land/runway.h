#pragma once
// Runway: on each runway piece; finds the piece's content (obstacles below "obs", radishes
// below "Radish", lotus leaves below "LotusLeaf", each optional) and resets it.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

class BarrierBreaking;
class Radish;
class LotusLeafScript;

class Runway : public engine::Component {
public:
    std::vector<engine::Ref<BarrierBreaking>> mBarriers;
    std::vector<engine::Ref<Radish>> mRadishs;
    engine::Ref<engine::SceneObject> mtRadish;
    std::vector<engine::Ref<LotusLeafScript>> mLotusLeafs;

    void Awake() override;
    void UpdateGameObject();
    void startRadish();
    void closeRadish();
};
