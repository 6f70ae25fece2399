/*
 * Builds a mesh as one vertex list and a list of triangle indices into it. The methods that append
 * vertices offset the new indices by the vertex count found on entry; AddQuadIndices instead
 * covers vertices already appended. Indices given by callers are range-checked on the way in,
 * since GetUIVertexStream reads vertices through the list without a check.
 */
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
    const std::uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
    indices_.insert(indices_.end(), quad, quad + 6);
}

void VertexHelper::AddQuadIndices(int count) {
    if (count <= 0 || count * 4 > CurrentVertCount()) return;
    // The quads are the last count * 4 vertices, so this has to be called right after appending
    // them: 12 vertices and a count of 2 give base 4.
    const auto base = static_cast<std::uint32_t>(vertices_.size() - static_cast<std::size_t>(count) * 4);
    const auto n = static_cast<std::size_t>(count) * 6;
    if (base == 0) {
        // A mesh of quads alone (a text) always has the same indices: copied from a pattern
        // kept for the largest one so far. Main thread only, like the UI.
        static std::vector<std::uint32_t> pattern;
        // Grows from the quads it already holds: with 12 indices stored, q starts at 2 and adds 8,
        // 9, 10, 10, 11, 8.
        for (auto q = static_cast<std::uint32_t>(pattern.size() / 6); pattern.size() < n; ++q) {
            for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) pattern.push_back(q * 4 + k);
        }
        indices_.insert(indices_.end(), pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    const std::size_t at = indices_.size();
    indices_.resize(at + n);
    std::uint32_t* out = indices_.data() + at;
    for (std::uint32_t q = 0, b = base; q < static_cast<std::uint32_t>(count); ++q, b += 4, out += 6) {
        out[0] = b;
        out[1] = b + 1;
        out[2] = b + 2;
        out[3] = b + 2;
        out[4] = b + 3;
        out[5] = b;
    }
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    // Vertices past the last whole triangle are dropped: a stream of 8 adds 6.
    const std::size_t whole = stream.size() - stream.size() % 3;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(whole));
    for (std::size_t i = 0; i < whole; ++i) indices_.push_back(base + static_cast<std::uint32_t>(i));
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int>& indices) {
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    const int n = static_cast<int>(vertices.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // Only the triangle with the bad index is skipped; all the vertices stay, so the other
        // triangles keep their numbering.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        for (int i : {a, b, c}) indices_.push_back(base + static_cast<std::uint32_t>(i));
    }
}

// Writes one vertex per index, so a quad of 4 vertices comes out as 6. AddUIVertexTriangleStream
// takes this form back.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    for (std::uint32_t i : indices_) out.push_back(vertices_[i]);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    // An index out of range gives the plain vertex, so v never keeps its old value.
    v = (i >= 0 && i < CurrentVertCount()) ? vertices_[static_cast<std::size_t>(i)] : UIVertex::Simple();
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i >= 0 && i < CurrentVertCount()) vertices_[static_cast<std::size_t>(i)] = v;
}

}  // namespace engine
