#pragma once
// Sprite: a rectangle of a texture drawn as a picture, with its pivot and, optionally, a
// polygon mesh that outlines the visible part (drawing fewer transparent pixels).
//
// Sprite file (.sprite), next to its texture:
//   {"texture": "atlas.png", "rect": [x, y, width, height], "pivot": [0.5, 0.5],
//    "pixelsPerUnit": 100, "border": [left, bottom, right, top],
//    "mesh": {"vertices": [[x, y], ...], "triangles": [0, 1, 2, ...]}}
// The rectangle is in texture pixels from the top-left corner (default: the whole texture);
// the pivot is a fraction of the rectangle (default its centre); mesh vertices are pixels
// within the rectangle, and every three indices make a triangle. A picture loaded as a sprite
// is the sprite covering it with the defaults. The border (pixels from each edge, default none)
// is what a sliced UI image keeps unstretched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/content_issue.h"
#include "engine/asset/texture_2d.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

struct SpriteMesh {
    std::vector<Vector2> vertices;
    std::vector<std::uint16_t> triangles;
};

// Pixels from each edge of the sprite's rectangle.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct SpriteDescription {
    std::string texture;  // content path or entry name of the same bundle
    std::optional<Rect> rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    SpriteBorder border;
    std::optional<SpriteMesh> mesh;

    // Reads a sprite file; false when it cannot be used (reasons in `issues`).
    static bool Read(std::string_view text, SpriteDescription& out, std::vector<ContentIssue>& issues);
};

class Sprite : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::Sprite;

    // Null with the reason in `error` when the rectangle leaves the texture or the mesh is
    // not made of triangles over its own vertices.
    static std::shared_ptr<Sprite> Make(std::shared_ptr<Texture2D> texture, const SpriteDescription& d,
                                        std::string& error);
    static std::shared_ptr<Sprite> Covering(std::shared_ptr<Texture2D> texture);

    const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
    const Rect& TextureRect() const { return rect_; }
    Vector2 Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in scene units.
    Vector2 Size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
    const SpriteBorder& Border() const { return border_; }
    bool HasMesh() const { return mesh_.has_value(); }
    const std::optional<SpriteMesh>& Mesh() const { return mesh_; }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100;
    SpriteBorder border_;
    std::optional<SpriteMesh> mesh_;
};

}  // namespace engine
