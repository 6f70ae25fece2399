#pragma once
// RawImage: a whole texture drawn in the UI (a background picture), with the part of it shown
// given as a rectangle in texture coordinates (0..1).

#include <memory>

#include "engine/core/rect.h"
#include "engine/ui/graphic.h"

namespace engine {

class Texture2D;

class RawImage : public Graphic {
public:
    const std::shared_ptr<const Texture2D>& GetTexture() const { return texture_; }
    void SetTexture(std::shared_ptr<const Texture2D> texture) { texture_ = std::move(texture); }
    const Rect& UvRect() const { return uvRect_; }
    void SetUvRect(const Rect& rect) { uvRect_ = rect; }

private:
    std::shared_ptr<const Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
