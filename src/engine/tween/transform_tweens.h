#pragma once
// Tweens of a transform. The transform is held by reference: once its object is destroyed
// the tween leaves it alone.

#include <memory>

#include "engine/core/vector.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

// From the local position it has when the tween starts to `to`.
std::shared_ptr<Tween> DOLocalMove(Transform* transform, Vector3 to, float duration);

}  // namespace engine
