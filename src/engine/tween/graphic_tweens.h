#pragma once
// Tweens of a UI graphic's colour. The graphic is held by reference: once it is destroyed the
// tween leaves it alone.

#include <memory>

#include "engine/core/color.h"
#include "engine/tween/tween.h"

namespace engine {

class Graphic;

// From the colour it has when the tween starts to `to` (alpha included).
std::shared_ptr<Tween> DOColor(Graphic* graphic, Color to, float duration);
// From the alpha it has when the tween starts to `alpha`.
std::shared_ptr<Tween> DOFade(Graphic* graphic, float alpha, float duration);

}  // namespace engine
