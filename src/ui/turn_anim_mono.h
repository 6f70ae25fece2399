#pragma once
// TurnAnimMono: plays "attack" followed by a number on track 0 of the skeletal UI figure on
// its object, with the matching effect under EffectParent for DelTime seconds, and goes back
// to "run" when the attack completes.

#include <memory>
#include <vector>

#include "engine/asset/prefab.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Transform;
class SceneObject;
}  // namespace engine
class SkeletonFigure;
struct TrackEntry;

class TurnAnimMono : public engine::Component {
public:
    float DelTime = 4;
    engine::Ref<engine::Transform> EffectParent;
    std::vector<std::shared_ptr<engine::Prefab>> EffectPrefab = std::vector<std::shared_ptr<engine::Prefab>>(4);
    engine::Ref<SkeletonFigure> sk;
    engine::Ref<engine::SceneObject> eff;

    void Start() override;
    void TurnAnim(int idx);
    void HandleComplete(TrackEntry& trackEntry);
};
