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
