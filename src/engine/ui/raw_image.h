#pragma once
// RawImage: a whole texture drawn in the UI (a background picture), with the part of it shown
// given as a rectangle in texture coordinates (0..1, from the texture's bottom-left corner, y
// up); a rectangle beyond 0..1 repeats or mirrors nothing, it only maps the coordinates.

#include <memory>

#include "engine/core/rect.h"
#include "engine/ui/graphic.h"

namespace engine {

class Texture2D;

class RawImage : public Graphic {
public:
    const std::shared_ptr<const Texture2D>& GetTexture() const { return texture_; }
    void SetTexture(std::shared_ptr<const Texture2D> texture) {
        texture_ = std::move(texture);
        SetVerticesDirty();
    }
    const Rect& UvRect() const { return uvRect_; }
    void SetUvRect(const Rect& rect) {
        uvRect_ = rect;
        SetVerticesDirty();
    }

    const Texture2D* MainTexture() const override { return texture_.get(); }

protected:
    void OnPopulateMesh(VertexHelper& vh, const MeshContext& context) override;
    const std::type_info* DescribeMeshInputs(MeshInputs& inputs) const override;
    const std::type_info* VersionedInputs() const override { return &typeid(RawImage); }

private:
    std::shared_ptr<const Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
