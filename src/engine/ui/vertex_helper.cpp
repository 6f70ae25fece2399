#include "engine/ui/vertex_helper.h"

namespace engine {

bool VertexHelper::AddTriangle(int a, int b, int c) {
    const int n = CurrentVertCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return false;
    indices_.push_back(static_cast<std::uint32_t>(a));
    indices_.push_back(static_cast<std::uint32_t>(b));
    indices_.push_back(static_cast<std::uint32_t>(c));
    return true;
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&corners)[4]) {
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + 4);
    for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) indices_.push_back(base + i);
}

void VertexHelper::AddQuadIndices(int count) {
    if (count <= 0 || count * 4 > CurrentVertCount()) return;
    const std::size_t at = indices_.size();
    indices_.resize(at + static_cast<std::size_t>(count) * 6);
    std::uint32_t* out = indices_.data() + at;
    auto base = static_cast<std::uint32_t>(vertices_.size() - static_cast<std::size_t>(count) * 4);
    for (int q = 0; q < count; ++q, base += 4, out += 6) {
        out[0] = base;
        out[1] = base + 1;
        out[2] = base + 2;
        out[3] = base + 2;
        out[4] = base + 3;
        out[5] = base;
    }
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    const std::size_t whole = stream.size() - stream.size() % 3;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(whole));
    for (std::size_t i = 0; i < whole; ++i) indices_.push_back(base + static_cast<std::uint32_t>(i));
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    for (std::uint32_t i : indices_) out.push_back(vertices_[i]);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    v = (i >= 0 && i < CurrentVertCount()) ? vertices_[static_cast<std::size_t>(i)] : UIVertex::Simple();
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i >= 0 && i < CurrentVertCount()) vertices_[static_cast<std::size_t>(i)] = v;
}

}  // namespace engine
