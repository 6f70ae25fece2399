#pragma once
// SpriteRenderer: draws a sprite at its object's place, seen by every camera whose culling
// mask holds the object's layer. Sprites draw back to front by sorting layer, then order in
// layer, then distance from the camera (farther first), then creation. The colour tints the
// picture; a flip mirrors it about the pivot.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/draw_list.h"

namespace engine {

class Sprite;

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    BlendMode blend = BlendMode::Alpha;

    const std::shared_ptr<Sprite>& GetSprite() const { return sprite; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }

    // The renderers enabled on active objects, in the order they were enabled.
    static const std::vector<SpriteRenderer*>& AllEnabled();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::size_t slot_ = 0;
};

}  // namespace engine
