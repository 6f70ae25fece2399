/*
 * Maps linear progress to eased progress, pinning input outside 0..1 to the ends.
 */
#include "engine/tween/ease.h"

namespace engine {

float Evaluate(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // Both halves give 0.5 at t = 0.5, so the curve has no jump.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            const float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
    }
    return t;
}

}  // namespace engine
