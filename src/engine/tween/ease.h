#pragma once
// Easing curves: eased progress for linear progress t in 0..1 (0 -> 0, 1 -> 1; OutBack
// overshoots a little before it settles).

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack };

float Evaluate(Ease ease, float t);

}  // namespace engine
