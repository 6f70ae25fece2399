/*
 * Recolours mesh vertices by height. Both modifiers first measure the lowest and highest y and
 * then pass each vertex through GradientColor. CustomGradient writes to the vertices directly,
 * while Gradient works on stream_ and hands the result back to the mesh.
 */
#include "ui/gradient.h"

#include <algorithm>

namespace UIUtil {

engine::Color32 GradientColor(const engine::Color& bottom, const engine::Color& top, float lowest, float highest,
                              float y) {
    const float h = highest - lowest;
    // For heights 0 to 50, y = 25 gives t = 0.5, halfway between the colours. The test on h also
    // avoids dividing by zero on a flat mesh.
    const float t = h > 0 ? std::clamp((y - lowest) / h, 0.0f, 1.0f) : 1.0f;
    return engine::ToColor32({bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                              bottom.b + (top.b - bottom.b) * t, bottom.a + (top.a - bottom.a) * t});
}

void CustomGradient::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.CurrentVertCount() == 0) return;
    auto& v = vh.MutableVertices();
    // Reading the first vertex relies on the empty check above.
    float lowest = v[0].position.y, highest = v[0].position.y;
    for (const auto& x : v) {
        if (x.position.y > highest) highest = x.position.y;
        else if (x.position.y < lowest) lowest = x.position.y;
    }
    for (auto& x : v) x.color = GradientColor(bottomColor, topColor, lowest, highest, x.position.y);
}

void Gradient::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.CurrentVertCount() == 0) return;
    vh.GetUIVertexStream(stream_);
    ApplyGradient(stream_, 0, static_cast<int>(stream_.size()));
    // The new colours are in stream_ only until this call puts them into the mesh.
    vh.SetUIVertexTriangleStream(stream_);
}

void Gradient::DoGradient(std::vector<engine::UIVertex>& list, int start, int end) {
    // The range is half open and cut to the list; the height is measured within it, not over the
    // whole list.
    start = std::max(start, 0);
    end = std::min(end, static_cast<int>(list.size()));
    if (start >= end) return;
    float lowest = list[static_cast<std::size_t>(start)].position.y, highest = lowest;
    for (int i = start; i < end; ++i) {
        const float y = list[static_cast<std::size_t>(i)].position.y;
        if (y > highest) highest = y;
        else if (y < lowest) lowest = y;
    }
    for (int i = start; i < end; ++i) {
        auto& x = list[static_cast<std::size_t>(i)];
        x.color = GradientColor(bottomColor, topColor, lowest, highest, x.position.y);
    }
}

const std::type_info* CustomGradient::DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic&) const {
    inputs.Add(topColor);
    inputs.Add(bottomColor);
    // The type tells this modifier from a Gradient with the same two colours.
    return &typeid(CustomGradient);
}

const std::type_info* Gradient::DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic&) const {
    inputs.Add(topColor);
    inputs.Add(bottomColor);
    return &typeid(Gradient);
}

}  // namespace UIUtil
