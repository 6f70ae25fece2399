#pragma once
// Polygon graphics.
//   UIPolygon        a regular or irregular polygon, filled or as a ring `thickness` wide:
//                    `sides` corners at radius pivot.x × size × factor (one factor per corner
//                    in VerticesDistances, which holds sides + 1 entries, the last repeating
//                    the first). The radius is negated, so the corner at angle 0 lies left of
//                    the pivot; `rotation` turns the first corner (degrees).
//   UIRawImgPolygon  a raw image's texture on a filled circle of `segments` steps.
// Each step of the outline is one quad (through SetVbo): the previous point, the new point and
// the centre (filled) or the two inner points (ring). Texture coordinates are the engine's,
// v counting down from the texture's top row.

#include <array>
#include <memory>
#include <vector>

#include "engine/core/vector.h"
#include "engine/ui/graphic.h"
#include "engine/ui/raw_image.h"

namespace engine {
class Texture2D;
}

namespace UIUtil {

class UIPolygon : public engine::Graphic {
public:
    bool fill = true;
    float thickness = 5;
    int sides = 3;
    float rotation = 0;
    std::vector<float> VerticesDistances = std::vector<float>(3, 0.0f);
    float size = 0;

    const std::shared_ptr<const engine::Texture2D>& GetTexture() const { return m_Texture; }
    void SetTexture(std::shared_ptr<const engine::Texture2D> texture);
    const engine::Texture2D* MainTexture() const override { return m_Texture.get(); }

    void DrawPolygon(int _sides);
    void DrawPolygon(int _sides, std::vector<float> _VerticesDistances);
    void DrawPolygon(int _sides, std::vector<float> _VerticesDistances, float _rotation);
    void DrawPolygonMesh(engine::VertexHelper& vh);
    std::array<engine::UIVertex, 4> SetVbo(const engine::Vector2 (&vertices)[4], const engine::Vector2 (&uvs)[4]) const;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext&) override { DrawPolygonMesh(vh); }
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs) const override;

private:
    std::shared_ptr<const engine::Texture2D> m_Texture;
};

class UIRawImgPolygon : public engine::RawImage {
public:
    static constexpr int FILL_PERCENT = 100;
    float thickness = 5;

    int Segments() const { return segments_; }
    void SetSegments(int segments) {
        if (segments == segments_) return;
        segments_ = segments;
        SetVerticesDirty();
    }

    // One step of the circle: the quad from the previous point to the point at `angle`.
    void StepThroughPointsAndFill(engine::VertexHelper& vh, float outer, float angle, float width, float height,
                                  engine::Vector2& previous) const;
    std::array<engine::UIVertex, 4> SetVbo(const engine::Vector2 (&vertices)[4], const engine::Vector2 (&uvs)[4]) const;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& context) override;
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs) const override;

private:
    int segments_ = 36;
};

}  // namespace UIUtil
