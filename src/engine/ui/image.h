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

    // Every setting changes through its setter, which marks the mesh for building again.
    Type GetType() const { return type_; }
    void SetType(Type type) { Set(type_, type); }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { Set(fillMethod_, method); }
    // 0 fills from the left or bottom, 1 from the right or top.
    int GetFillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { Set(fillOrigin_, origin); }
    // Whether a sliced image draws its centre piece.
    bool GetFillCenter() const { return fillCenter_; }
    void SetFillCenter(bool fill) { Set(fillCenter_, fill); }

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
    const std::type_info* VersionedInputs() const override { return &typeid(Image); }

private:
    template <typename T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        SetVerticesDirty();
    }

    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    bool fillCenter_ = true;
    float fillAmount_ = 1;
    std::shared_ptr<const Sprite> sprite_;
};

}  // namespace engine
