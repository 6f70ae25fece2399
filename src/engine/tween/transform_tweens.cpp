/*
 * Builds a move whose start position is stored when the tween begins and blended from at each
 * step. The two lambdas share that value, and both skip a destroyed transform.
 */
#include "engine/tween/transform_tweens.h"

#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

std::shared_ptr<Tween> DOLocalMove(Transform* transform, Vector3 to, float duration) {
    auto from = std::make_shared<Vector3>();
    Ref<Transform> target(transform);
    return Tween::Create(
        duration,
        [target, from] {
            if (target) *from = target->LocalPosition();
        },
        [target, from, to](float t) {
            if (target) target->SetLocalPosition(*from + (to - *from) * t);
        });
}

}  // namespace engine
