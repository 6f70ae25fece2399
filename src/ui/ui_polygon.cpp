/*
 * Builds polygon and circle meshes by walking an outline around the pivot and emitting one quad
 * per step. Each step joins the previous outline point to the new one and closes the quad at the
 * centre or, for a ring, along the inner outline. Both classes go one step beyond their number of
 * sides to return to the first point. Their DescribeMeshInputs methods report the values the mesh
 * is built from, so a new value read by a mesh pass has to be added there too.
 */
#include "ui/ui_polygon.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"

namespace UIUtil {

using engine::UIVertex;
using engine::Vector2;

namespace {
constexpr float kDeg2Rad = 0.017453292f;

// Starts from UIVertex::Simple so that the fields not set here have defined values; the quad lies
// flat at z 0.
std::array<UIVertex, 4> MakeQuad(engine::Color32 color, const Vector2 (&p)[4], const Vector2 (&uv)[4]) {
    std::array<UIVertex, 4> q;
    for (int i = 0; i < 4; ++i) {
        q[static_cast<std::size_t>(i)] = UIVertex::Simple();
        q[static_cast<std::size_t>(i)].color = color;
        q[static_cast<std::size_t>(i)].position = {p[i].x, p[i].y, 0};
        q[static_cast<std::size_t>(i)].uv0 = uv[i];
    }
    return q;
}

void AddQuad(engine::VertexHelper& vh, const std::array<UIVertex, 4>& q) {
    const UIVertex corners[4] = {q[0], q[1], q[2], q[3]};
    vh.AddUIVertexQuad(corners);
}

// The pivot scales the radius, so an object without a rect transform is drawn as if its pivot were
// centred.
float PivotX(const engine::Component& c) {
    const auto* rt = c.GetComponent<engine::RectTransform>();
    return rt ? rt->pivot.x : 0.5f;
}
}  // namespace

void UIPolygon::SetTexture(std::shared_ptr<const engine::Texture2D> texture) {
    if (texture == m_Texture) return;
    m_Texture = std::move(texture);
    SetVerticesDirty();
}

void UIPolygon::DrawPolygon(int _sides) {
    sides = _sides;
    // The clamp keeps a negative count from turning into a huge unsigned size. Three sides give
    // {1, 1, 1, 0}, and the mesh pass then overwrites the last entry with the first.
    VerticesDistances.assign(static_cast<std::size_t>(std::max(0, _sides + 1)), 1.0f);
    if (!VerticesDistances.empty()) VerticesDistances.back() = 0;
    rotation = 0;
}

void UIPolygon::DrawPolygon(int _sides, std::vector<float> _VerticesDistances) {
    sides = _sides;
    // Taken unchecked: the mesh pass resets the list to all ones unless it holds sides + 1
    // entries.
    VerticesDistances = std::move(_VerticesDistances);
    rotation = 0;
}

void UIPolygon::DrawPolygon(int _sides, std::vector<float> _VerticesDistances, float _rotation) {
    sides = _sides;
    VerticesDistances = std::move(_VerticesDistances);
    rotation = _rotation;
}

const std::type_info* UIPolygon::DescribeMeshInputs(engine::MeshInputs& inputs) const {
    Graphic::DescribeMeshInputs(inputs);
    inputs.Add(fill);
    inputs.Add(thickness);
    inputs.Add(sides);
    inputs.Add(rotation);
    // The distances as the pass reads them: reset when their count is wrong, the last one
    // repeating the first (the pass writes them back so).
    const std::size_t n = sides > 0 ? static_cast<std::size_t>(sides) + 1 : 0;
    const bool reset = VerticesDistances.size() != n;
    // For three sides and {1, 0.5, 1, 0} the values added are 1, 0.5, 1 and 1, just as the pass
    // will draw them.
    for (std::size_t i = 0; i < n; ++i) inputs.Add(reset ? 1.0f : VerticesDistances[i + 1 < n ? i : 0]);
    inputs.Add(size);
    inputs.Add(PivotX(*this));
    return &typeid(UIPolygon);
}

std::array<UIVertex, 4> UIPolygon::SetVbo(const Vector2 (&vertices)[4], const Vector2 (&uvs)[4]) const {
    return MakeQuad(engine::ToColor32(GetColor()), vertices, uvs);
}

void UIPolygon::DrawPolygonMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // Checked after the clear, so a polygon without sides leaves an empty mesh; it also guards the
    // division by sides below.
    if (sides <= 0) return;
    const auto n = static_cast<std::size_t>(sides) + 1;
    if (VerticesDistances.size() != n) {
        VerticesDistances.assign(n, 1.0f);
    }
    VerticesDistances[n - 1] = VerticesDistances[0];
    const float step = 360.0f / static_cast<float>(sides);
    const float px = PivotX(*this);
    // Both start at the pivot, so the first quad has all its corners on one ray and covers no
    // area; it only sets the points for the next step.
    Vector2 prevOuter{}, prevInner{};
    // The engine's v runs down from the top row: the corners (0, 1), (1, 1), (1, 0), (0, 0)
    // counted from the bottom.
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i <= sides; ++i) {
        const float factor = VerticesDistances[static_cast<std::size_t>(i)];
        const float outer = -(px * size * factor);
        // The radius is negative, so adding the thickness moves inward: pivot 0.5, size 100 and
        // factor 1 give outer -50 and, with thickness 5, inner -45.
        const float inner = thickness - px * size * factor;
        const float angle = (step * static_cast<float>(i) + rotation) * kDeg2Rad;
        const float c = std::cos(angle), s = std::sin(angle);
        const Vector2 p0 = prevOuter;
        const Vector2 p1{outer * c, outer * s};
        Vector2 p2{}, p3{};
        // When filled, both inner points stay at the pivot and the quad collapses into a triangle.
        if (!fill) {
            p2 = {inner * c, inner * s};
            p3 = prevInner;
        }
        prevOuter = p1;
        prevInner = p2;
        const Vector2 pts[4] = {p0, p1, p2, p3};
        AddQuad(vh, SetVbo(pts, uvs));
    }
}

std::array<UIVertex, 4> UIRawImgPolygon::SetVbo(const Vector2 (&vertices)[4], const Vector2 (&uvs)[4]) const {
    return MakeQuad(engine::ToColor32(GetColor()), vertices, uvs);
}

// `previous` carries the outline from call to call: it is read as the quad's first point, then
// replaced by the new one.
void UIRawImgPolygon::StepThroughPointsAndFill(engine::VertexHelper& vh, float outer, float angle, float width,
                                               float height, Vector2& previous) const {
    const Vector2 p0 = previous;
    const Vector2 p1{outer * std::cos(angle), outer * std::sin(angle)};
    previous = p1;
    const Vector2 pts[4] = {p0, p1, {0, 0}, {0, 0}};
    Vector2 uvs[4];
    // Maps the rectangle around the pivot to 0..1, with y flipped because v runs downwards: at
    // width 200 the point (-100, 0) gets (0, 0.5).
    for (int k = 0; k < 4; ++k) uvs[k] = {pts[k].x / width + 0.5f, 0.5f - pts[k].y / height};
    AddQuad(vh, SetVbo(pts, uvs));
}

const std::type_info* UIRawImgPolygon::DescribeMeshInputs(engine::MeshInputs& inputs) const {
    RawImage::DescribeMeshInputs(inputs);
    inputs.Add(segments_);
    inputs.Add(PivotX(*this));
    return &typeid(UIRawImgPolygon);
}

void UIRawImgPolygon::OnPopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& context) {
    const float width = context.rect.width, height = context.rect.height;
    thickness = std::clamp(thickness, 0.0f, std::max(0.0f, width * 0.5f));
    vh.Clear();
    // An empty rectangle would divide by zero in the texture coordinates, and zero segments in the
    // step.
    if (segments_ + 1 < 1 || segments_ <= 0 || width <= 0 || height <= 0) return;
    const float outer = -(PivotX(*this) * width);
    // Radians here, unlike UIPolygon's degrees: 36 segments give about 0.1745 each.
    const float step = 6.2831855f / static_cast<float>(segments_);
    float angle = 0;
    Vector2 previous{};
    for (int i = 0; i <= segments_; ++i) {
        StepThroughPointsAndFill(vh, outer, angle, width, height, previous);
        angle += step;
    }
}

}  // namespace UIUtil
