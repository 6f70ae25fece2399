#pragma once
// The frame's UI meshes as the renderer takes them (kept meshes, placed), beside the same
// graphics built from scratch and placed by the same walk, to check that a kept mesh is
// always the one a fresh build would give.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/vertex_helper.h"

namespace testsupport {

struct DrawnMesh {
    const engine::Graphic* graphic = nullptr;
    std::vector<engine::UIVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::optional<engine::Rect> clip;
};

// Moves every vertex by `dx`: a modifier with a setting of its own.
class ShiftModifier : public engine::MeshModifier {
public:
    float dx = 0;
    void ModifyMesh(engine::VertexHelper& vh) override {
        for (engine::UIVertex& v : vh.MutableVertices()) v.position.x += dx;
    }
    const std::type_info* DescribeMeshInputs(engine::MeshInputs& inputs, const engine::Graphic&) const override {
        inputs.Add(dx);
        return &typeid(ShiftModifier);
    }
};

// One frame of `canvas` through the kept meshes.
inline std::vector<DrawnMesh> KeptFrame(engine::Canvas& canvas) {
    std::vector<DrawnMesh> out;
    engine::WalkCanvasMeshes(
        canvas, [&](engine::Graphic& g, const engine::PlacedMesh& m, const std::optional<engine::Rect>& clip) {
            out.push_back({&g, m.vertices, m.indices, clip});
        });
    return out;
}

// The same frame with every mesh built anew.
inline std::vector<DrawnMesh> FreshFrame(engine::Canvas& canvas) {
    std::vector<DrawnMesh> out;
    const float k = canvas.ScaleFactor();
    engine::WalkCanvas(canvas,
                       [&](engine::Graphic& g, const engine::UiFrame& frame, const std::optional<engine::Rect>& clip) {
                           if (!g.Visible()) return;
                           engine::VertexHelper vh;
                           g.BuildMesh(vh, engine::MeshContext{frame.rect, k});
                           if (vh.CurrentIndexCount() == 0) return;
                           DrawnMesh d{&g, {}, vh.Indices(), clip};
                           for (engine::UIVertex v : vh.Vertices()) {
                               const engine::Vector2 p = frame.ToCanvas({v.position.x, v.position.y});
                               v.position.x = p.x;
                               v.position.y = p.y;
                               d.vertices.push_back(v);
                           }
                           out.push_back(std::move(d));
                       });
    return out;
}

// Bit for bit: a kept mesh is placed with the same sums as a fresh one.
inline bool SameVertex(const engine::UIVertex& a, const engine::UIVertex& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameClip(const std::optional<engine::Rect>& a, const std::optional<engine::Rect>& b) {
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(engine::Rect)) == 0);
}

inline void ExpectSameFrame(const std::vector<DrawnMesh>& kept, const std::vector<DrawnMesh>& fresh) {
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("graphic " + std::to_string(i));
        EXPECT_EQ(kept[i].graphic, fresh[i].graphic);
        EXPECT_EQ(kept[i].indices, fresh[i].indices);
        EXPECT_TRUE(SameClip(kept[i].clip, fresh[i].clip));
        ASSERT_EQ(kept[i].vertices.size(), fresh[i].vertices.size());
        for (std::size_t v = 0; v < kept[i].vertices.size(); ++v) {
            EXPECT_TRUE(SameVertex(kept[i].vertices[v], fresh[i].vertices[v]))
                << "vertex " << v << " at " << kept[i].vertices[v].position.x << ", " << kept[i].vertices[v].position.y
                << " instead of " << fresh[i].vertices[v].position.x << ", " << fresh[i].vertices[v].position.y;
        }
    }
}

}  // namespace testsupport
