#pragma once
// VertexHelper: the mesh a graphic builds in its mesh pass, as vertices and triangles over
// them. Graphics add indexed quads (AddUIVertexQuad: corners top-left, top-right,
// bottom-right, bottom-left, triangles 0-1-2 and 2-3-0), single vertices with AddTriangle, or
// whole triangle lists. Mesh modifiers read it back as a triangle list (GetUIVertexStream:
// every triangle's three vertices, so a quad reads top-left, top-right, bottom-right,
// bottom-right, bottom-left, top-left), change it, and give it back.
//
// A helper is reused from one pass to the next: Clear keeps the storage.

#include <cstdint>
#include <vector>

#include "engine/ui/ui_vertex.h"

namespace engine {

class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int CurrentVertCount() const { return static_cast<int>(vertices_.size()); }
    int CurrentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv0) {
        UIVertex v;
        v.position = position;
        v.color = color;
        v.uv0 = uv0;
        vertices_.push_back(v);
    }
    // Indices out of range are refused: a bad modifier must not make the renderer read past
    // the vertices.
    bool AddTriangle(int a, int b, int c);
    void AddUIVertexQuad(const UIVertex (&corners)[4]);
    // Appends a quad of four plain vertices (UIVertex::Simple) with its two triangles and
    // returns its corners, in quad order, to be filled in place.
    UIVertex* AppendQuad() {
        const std::size_t at = vertices_.size();
        const auto base = static_cast<std::uint32_t>(at);
        vertices_.resize(at + 4);
        const std::uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
        indices_.insert(indices_.end(), quad, quad + 6);
        return vertices_.data() + at;
    }
    // Indexed quads over the last 4 × `count` vertices added with AddVert (corners in quad order).
    void AddQuadIndices(int count);
    // Appends a triangle list (three vertices per triangle; a trailing partial one is dropped).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // Appends vertices with triangles over them (indices count from the first vertex added
    // here); triangles with an index outside `vertices` are dropped.
    void AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int>& indices);
    // Replaces the mesh with a triangle list.
    void SetUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
        Clear();
        AddUIVertexTriangleStream(stream);
    }
    // Writes the mesh as a triangle list into `out` (replacing its contents).
    void GetUIVertexStream(std::vector<UIVertex>& out) const;

    // Reads / writes vertex i; out of range reads a plain vertex and writes nothing.
    void PopulateUIVertex(UIVertex& v, int i) const;
    void SetUIVertex(const UIVertex& v, int i);

    const std::vector<UIVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    std::vector<UIVertex>& MutableVertices() { return vertices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace engine
