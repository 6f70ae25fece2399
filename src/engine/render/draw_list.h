#pragma once
// DrawList: what one frame draws, as textured and coloured triangles in design-resolution
// pixels (origin top-left, y down), in the order they were added. World sprites (projected by
// their camera) and UI canvases both add to it; the player's back-end turns each command into
// one SDL_RenderGeometry call, so consecutive triangles that share texture, blend mode and
// clip rectangle are merged into one command as they are added. Headless runs fill the same
// list, which is what tests read.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"

namespace engine {

class Texture2D;

struct DrawVertex {
    float x = 0, y = 0;
    Color32 color;
    float u = 0, v = 0;
};

enum class BlendMode : std::uint8_t { Alpha, Additive, Opaque };

struct DrawCommand {
    const Texture2D* texture = nullptr;  // null: untextured (solid colour)
    BlendMode blend = BlendMode::Alpha;
    bool clipped = false;
    Rect clip;                     // in design pixels, when clipped
    std::uint32_t firstIndex = 0;  // into Indices()
    std::uint32_t indexCount = 0;
};

class DrawList {
public:
    // Adds triangles; `indices` count from the first of `vertices`. Merged into the last
    // command when its texture, blend mode and clip are the same.
    void AddTriangles(const Texture2D* texture, std::span<const DrawVertex> vertices,
                      std::span<const std::uint32_t> indices, BlendMode blend = BlendMode::Alpha,
                      const Rect* clip = nullptr) {
        const auto base = static_cast<std::uint32_t>(vertices_.size());
        vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
        const bool clipped = clip != nullptr;
        const Rect clipRect = clipped ? *clip : Rect{};
        if (commands_.empty() || commands_.back().texture != texture || commands_.back().blend != blend ||
            commands_.back().clipped != clipped || (clipped && !(commands_.back().clip == clipRect))) {
            commands_.push_back(
                DrawCommand{texture, blend, clipped, clipRect, static_cast<std::uint32_t>(indices_.size()), 0});
        }
        for (std::uint32_t i : indices) indices_.push_back(base + i);
        commands_.back().indexCount += static_cast<std::uint32_t>(indices.size());
    }

    // A quad from four corners in order (top-left, top-right, bottom-right, bottom-left).
    void AddQuad(const Texture2D* texture, const DrawVertex (&corners)[4], BlendMode blend = BlendMode::Alpha,
                 const Rect* clip = nullptr) {
        static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        AddTriangles(texture, corners, kQuad, blend, clip);
    }

    void Clear() {
        vertices_.clear();
        indices_.clear();
        commands_.clear();
    }

    const std::vector<DrawVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    const std::vector<DrawCommand>& Commands() const { return commands_; }

private:
    std::vector<DrawVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawCommand> commands_;
};

}  // namespace engine
