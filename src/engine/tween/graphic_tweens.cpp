/*
 * Builds colour and alpha tweens from two functions: one stores the start value when the tween
 * begins, the other blends from it at each step. If the graphic is gone, both do nothing.
 */
#include "engine/tween/graphic_tweens.h"

#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace engine {

std::shared_ptr<Tween> DOColor(Graphic* graphic, Color to, float duration) {
    // The lambdas capture by value, so the start colour must be shared for the second to see it.
    auto from = std::make_shared<Color>();
    Ref<Graphic> target(graphic);
    return Tween::Create(
        duration,
        [target, from] {
            if (target) *from = target->GetColor();
        },
        [target, from, to](float t) {
            if (target) target->SetColor(Color::Lerp(*from, to, t));
        });
}

std::shared_ptr<Tween> DOFade(Graphic* graphic, float alpha, float duration) {
    auto from = std::make_shared<float>(0.f);
    Ref<Graphic> target(graphic);
    return Tween::Create(
        duration,
        [target, from] {
            if (target) *from = target->Alpha();
        },
        [target, from, alpha](float t) {
            if (target) target->SetAlpha(*from + (alpha - *from) * t);
        });
}

}  // namespace engine
