#pragma once
// Image: a sprite drawn in the UI, tinted by its colour, over its rectangle:
//   Simple   the whole sprite stretched over the rectangle
//   Sliced   nine pieces: the sprite's border stays its size (shrunk in proportion when the
//            rectangle is too small for it), the edges stretch along, the centre both ways
//            (left out without fillCenter); a sprite without a border draws as Simple
//   Filled   only the part given by the fill amount (0..1), from the fill origin: Horizontal
//            (0 left, 1 right) or Vertical (0 bottom, 1 top), both position and texture cut
// Without a sprite the rectangle is drawn in the colour.

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillCenter = true;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1; anything else (NaN included) would draw nonsense.
    void SetFillAmount(float amount) {
        fillAmount_ = amount >= 0 ? (amount <= 1 ? amount : 1) : 0;
        SetVerticesDirty();
    }

    const std::shared_ptr<const Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) {
        sprite_ = std::move(sprite);
        SetVerticesDirty();
    }

    const Texture2D* MainTexture() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh, const MeshContext& context) override;
    const std::type_info* DescribeMeshInputs(MeshInputs& inputs) const override;

private:
    float fillAmount_ = 1;
    std::shared_ptr<const Sprite> sprite_;
};

}  // namespace engine
