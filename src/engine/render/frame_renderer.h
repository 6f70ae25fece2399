#pragma once
// FrameRenderer: builds what a frame draws. In the engine's render phase it clears the draw
// lists, lets every enabled camera (lowest depth first) clear its rectangle and draw the
// sprites it sees into its target's list (the screen's, or its render texture's), then runs
// the render passes (the UI) on the screen's list. The player's back-end submits the lists;
// headless, tests read them. At most one frame renderer is attached at a time.
//
// Image effects (image_effect.h) run when the back-end turns them on: a camera with enabled
// effects then draws into a render texture of its own (one of Targets()), and where it would
// have drawn goes one quad of the effects' result. Once the back-end has drawn that texture
// and read its pixels back, RunImageEffects fills the result before the lists are submitted.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/render/draw_list.h"

namespace engine {

class Camera;
class Engine;
class RenderTexture;
class SpriteRenderer;
class Texture2D;

class FrameRenderer {
public:
    // Attached to the engine's render phase until destroyed.
    explicit FrameRenderer(Engine& engine);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    static FrameRenderer* Current();

    // Builds the frame now (what the render phase does).
    void Build();

    const DrawList& ScreenList() const { return screen_; }
    // The render textures drawn into this frame, in the order they were first drawn (a texture
    // another one shows comes first when its camera has the lower depth).
    const std::vector<std::shared_ptr<RenderTexture>>& Targets() const { return targets_; }

    // Whether cameras with image effects draw through them (off: they draw straight, as
    // headless, where there are no pixels to work on).
    void SetRunsImageEffects(bool on) { runsEffects_ = on; }
    bool RunsImageEffects() const { return runsEffects_; }
    // Whether `target` is a camera's picture waiting for its effects this frame.
    bool IsEffectSource(const RenderTexture& target) const;
    // Runs the effects of the camera that drew `source` (its pixels read back) into the picture
    // drawn in its place; nothing for another texture.
    void RunImageEffects(const RenderTexture& source);
    // The picture shown in place of `camera`'s drawing this frame (null when it has no effects
    // running).
    std::shared_ptr<Texture2D> EffectResult(const Camera& camera) const;

private:
    // What sorting looks at, small so the sort moves little; `item` indexes items_.
    struct SortKey {
        std::uint64_t group;  // sorting layer's rank, then order in the layer, as one number
        float distance;
        std::uint32_t item;
        std::uint64_t id;
    };
    // What drawing needs, so that it never goes back to the renderers (scattered in memory).
    struct Item {
        const Texture2D* texture;
        const std::vector<std::uint16_t>* mesh;  // triangles; null for the plain quad
        BlendMode blend;
        std::uint32_t firstVertex;
        std::uint32_t vertexCount;
    };

    void DrawCamera(Camera& camera, DrawList& out);
    // Draws `camera` into its effect picture and puts the result's quad in `out`.
    void DrawThroughEffects(Camera& camera, DrawList& out);

    // A camera's picture for its effects, kept from frame to frame while its size holds.
    struct EffectStage {
        std::shared_ptr<RenderTexture> source;
        std::shared_ptr<Texture2D> result;
        std::shared_ptr<Texture2D> scratch;  // between effects when there are more than one
        std::uint64_t camera = 0;            // instance id
        int frame = 0;                       // last frame drawn
    };

    Engine& engine_;
    ListenerId hook_ = 0;
    DrawList screen_;
    std::vector<std::shared_ptr<RenderTexture>> targets_;
    bool runsEffects_ = false;
    std::map<std::uint64_t, EffectStage> stages_;  // by camera
    // Scratch reused from frame to frame, so a steady scene allocates nothing.
    std::vector<SortKey> keys_;
    std::vector<Item> items_;
    std::vector<DrawVertex> corners_;
    std::vector<std::uint32_t> meshIndices_;
};

}  // namespace engine
