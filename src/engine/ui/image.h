#pragma once
// Image: a sprite drawn in the UI, tinted by its colour, optionally only partly filled (a
// progress bar fills from the left by its fill amount, 0..1).

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1; anything else (NaN included) would draw nonsense.
    void SetFillAmount(float amount) { fillAmount_ = amount >= 0 ? (amount <= 1 ? amount : 1) : 0; }

    const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }

private:
    float fillAmount_ = 1;
    std::shared_ptr<const Sprite> sprite_;
};

}  // namespace engine
