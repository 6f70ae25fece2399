/*
 * Replaces the four-corner quad of a simple image with the sprite's own mesh, mapping each mesh
 * point to a position in the rectangle and to a texture coordinate. DoModify looks up the image
 * and rectangle on first use and returns before touching the helper unless its conditions hold, so
 * in the other cases the quad stays.
 */
#include "ui/polygon_image.h"

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

const std::type_info* PolygonImage::DescribeMeshInputs(engine::MeshInputs&, const engine::Graphic& graphic) const {
    const engine::Image* image = image_ ? image_ : GetComponent<engine::Image>();
    if (image && image != &graphic) return nullptr;
    return &typeid(PolygonImage);
}

void PolygonImage::DoModify(engine::VertexHelper& vh) {
    if (!image_) image_ = GetComponent<engine::Image>();
    if (!rect_) rect_ = GetComponent<engine::RectTransform>();
    if (!image_ || !rect_) return;
    const engine::Sprite* sprite = image_->GetSprite().get();
    if (image_->GetType() != engine::Image::Type::Simple || !sprite || !sprite->HasMesh()) return;
    const engine::SpriteMesh& mesh = *sprite->Mesh();
    if (mesh.triangles.size() == 6 || vh.CurrentVertCount() != 4) return;
    const engine::Rect r = rect_->GetRect();
    // Corners bottom-left and top-right of the rectangle.
    const engine::Vector2 c0{r.x, r.y}, c2{r.XMax(), r.YMax()};
    const engine::Rect& tr = sprite->TextureRect();
    const float tw = sprite->Texture() ? static_cast<float>(sprite->Texture()->Width()) : 0;
    const float th = sprite->Texture() ? static_cast<float>(sprite->Texture()->Height()) : 0;
    const engine::Color32 color = engine::ToColor32(image_->GetColor());
    verts_.clear();
    for (const engine::Vector2& p : mesh.vertices) {
        // Mesh points are pixels from the sprite rectangle's top-left corner.
        const float nx = tr.width > 0 ? p.x / tr.width : 0;
        // Mesh y runs down and rectangle y runs up, hence the flip: in a sprite 50 high, y = 10
        // gives 0.8, four fifths of the way up.
        const float ny = tr.height > 0 ? 1 - p.y / tr.height : 0;
        engine::UIVertex v{};
        v.normal = {};
        v.tangent = {};
        v.position = {Lerp(c0.x, c2.x, nx), Lerp(c0.y, c2.y, ny), 0};
        // No flip here: the point is offset by the sprite's corner in the texture and divided by
        // the texture's size, so x = 16 in a sprite starting at 48 on a 256-wide texture gives
        // 0.25.
        v.uv0 = {tw > 0 ? (tr.x + p.x) / tw : 0, th > 0 ? (tr.y + p.y) / th : 0};
        v.color = color;
        verts_.push_back(v);
    }
    indices_.assign(mesh.triangles.begin(), mesh.triangles.end());
    vh.Clear();
    vh.AddUIVertexStream(verts_, indices_);
}
