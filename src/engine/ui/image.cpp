/*
 * Builds the quads that draw a sprite over a rectangle and records the values they depend on.
 * OnPopulateMesh gets the sprite's place in its texture from UvOf, picks filled, sliced or whole
 * drawing by type, and hands each piece to AddQuad. DescribeMeshInputs must cover whatever
 * OnPopulateMesh reads beyond the base class's inputs, or a kept mesh would be used again after a
 * change.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"

namespace engine {
namespace {

// A quad from local corners (x0, y0) bottom-left to (x1, y1) top-right, with texture
// coordinates (u0, vTop) .. (u1, vBottom).
void AddQuad(VertexHelper& vh, Color32 color, float x0, float y0, float x1, float y1, float u0, float vTop, float u1,
             float vBottom) {
    // Pieces without area add nothing, so callers need no test for a zero border or an empty
    // centre.
    if (x1 <= x0 || y1 <= y0) return;
    UIVertex* q = vh.AppendQuad();
    q[0].position = {x0, y1, 0};
    q[0].uv0 = {u0, vTop};
    q[1].position = {x1, y1, 0};
    q[1].uv0 = {u1, vTop};
    q[2].position = {x1, y0, 0};
    q[2].uv0 = {u1, vBottom};
    q[3].position = {x0, y0, 0};
    q[3].uv0 = {u0, vBottom};
    for (int i = 0; i < 4; ++i) q[i].color = color;
}

struct OuterUv {
    float u0 = 0, vTop = 0, u1 = 1, vBottom = 1;
};

OuterUv UvOf(const Sprite* sprite) {
    // The fallback is the full 0..1 range, which also keeps the divisions below away from zero. A
    // rectangle at x 32, 64 wide, in a texture 256 wide gives u 0.125 to 0.375.
    if (!sprite || !sprite->Texture()) return {};
    const float w = static_cast<float>(sprite->Texture()->Width()), h = static_cast<float>(sprite->Texture()->Height());
    if (w <= 0 || h <= 0) return {};
    const Rect& r = sprite->TextureRect();
    return {r.x / w, r.y / h, r.XMax() / w, r.YMax() / h};
}

}  // namespace

const std::type_info* Image::DescribeMeshInputs(MeshInputs& inputs) const {
    Graphic::DescribeMeshInputs(inputs);
    // The texture coordinates come from the sprite's texture's size.
    const Texture2D* texture = sprite_ ? sprite_->Texture().get() : nullptr;
    struct Settings {
        const Sprite* sprite;
        const Texture2D* texture;
        std::int32_t textureWidth, textureHeight;
        std::int32_t type, fillMethod, fillOrigin, fillCenter;
        float fillAmount;
        // Fills the block to 48 bytes with 8-byte pointers. Without it the compiler would add four
        // padding bytes, whose undefined values could make equal settings compare as different.
        std::int32_t unused = 0;
    };
    static_assert(sizeof(Settings) == 2 * sizeof(void*) + 8 * 4, "no padding");
    // The border, texture rectangle and pixels per unit are not written: the sprite's address
    // stands for them.
    inputs.AddBlock(Settings{sprite_.get(), texture, texture ? texture->Width() : 0, texture ? texture->Height() : 0,
                             static_cast<std::int32_t>(type_), static_cast<std::int32_t>(fillMethod_), fillOrigin_,
                             fillCenter_ ? 1 : 0, fillAmount_});
    return &typeid(Image);
}

const Texture2D* Image::MainTexture() const { return sprite_ ? sprite_->Texture().get() : nullptr; }

void Image::OnPopulateMesh(VertexHelper& vh, const MeshContext& context) {
    const Rect& r = context.rect;
    const Color32 c = ToColor32(GetColor());
    const OuterUv uv = UvOf(sprite_.get());

    if (type_ == Type::Filled) {
        const float f = fillAmount_;
        if (f <= 0) return;
        if (fillMethod_ == FillMethod::Horizontal) {
            // Position and texture are cut by the same share, so the picture is not squeezed: 200
            // wide at 0.25 draws 50 units with a quarter of the u range.
            const float w = r.width * f, du = (uv.u1 - uv.u0) * f;
            if (fillOrigin_ == 1)
                AddQuad(vh, c, r.XMax() - w, r.y, r.XMax(), r.YMax(), uv.u1 - du, uv.vTop, uv.u1, uv.vBottom);
            else AddQuad(vh, c, r.x, r.y, r.x + w, r.YMax(), uv.u0, uv.vTop, uv.u0 + du, uv.vBottom);
        } else {
            // v grows downward, so a fill from the bottom keeps vBottom and a fill from the top
            // keeps vTop.
            const float h = r.height * f, dv = (uv.vBottom - uv.vTop) * f;
            if (fillOrigin_ == 1)
                AddQuad(vh, c, r.x, r.YMax() - h, r.XMax(), r.YMax(), uv.u0, uv.vTop, uv.u1, uv.vTop + dv);
            else AddQuad(vh, c, r.x, r.y, r.XMax(), r.y + h, uv.u0, uv.vBottom - dv, uv.u1, uv.vBottom);
        }
        return;
    }

    if (type_ == Type::Sliced && sprite_ && sprite_->Border().Any() && sprite_->Texture()) {
        const SpriteBorder& b = sprite_->Border();
        const float tw = static_cast<float>(sprite_->Texture()->Width());
        const float th = static_cast<float>(sprite_->Texture()->Height());
        // A sprite pixel is one canvas unit at 100 pixels per unit.
        const float unit = 100.0f / sprite_->PixelsPerUnit();
        float left = b.left * unit, right = b.right * unit, bottom = b.bottom * unit, top = b.top * unit;
        // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5, and the centre column
        // vanishes. The second test prevents a division by zero.
        if (left + right > r.width && left + right > 0) {
            const float k = r.width / (left + right);
            left *= k;
            right *= k;
        }
        if (bottom + top > r.height && bottom + top > 0) {
            const float k = r.height / (bottom + top);
            bottom *= k;
            top *= k;
        }
        const float xs[4] = {r.x, r.x + left, r.XMax() - right, r.XMax()};
        const float ys[4] = {r.y, r.y + bottom, r.YMax() - top, r.YMax()};
        // Texture cuts use the unshrunk border in pixels, so a shrunk border still shows its whole
        // part of the sprite.
        const float us[4] = {uv.u0, uv.u0 + b.left / tw, uv.u1 - b.right / tw, uv.u1};
        // Listed bottom to top to match ys, which is why vs[row + 1] is a piece's top.
        const float vs[4] = {uv.vBottom, uv.vBottom - b.bottom / th, uv.vTop + b.top / th, uv.vTop};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (row == 1 && col == 1 && !fillCenter_) continue;
                AddQuad(vh, c, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row + 1], us[col + 1], vs[row]);
            }
        }
        return;
    }

    AddQuad(vh, c, r.x, r.y, r.XMax(), r.YMax(), uv.u0, uv.vTop, uv.u1, uv.vBottom);
}

}  // namespace engine
