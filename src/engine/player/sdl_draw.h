#pragma once
// SdlDraw: submits draw lists to an SDL renderer, one SDL_RenderGeometryRaw call per command,
// straight from the list's vertex array (no copy). Textures are uploaded on first use and kept
// per Texture2D until that texture is gone; render textures get a GPU target each, drawn from
// their own list before the screen.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/draw_list.h"

namespace engine {

class RenderTexture;
class Texture2D;

class SdlDraw {
public:
    explicit SdlDraw(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlDraw();
    SdlDraw(const SdlDraw&) = delete;
    SdlDraw& operator=(const SdlDraw&) = delete;

    // Draws the list on the current target; returns the number of geometry calls made.
    int Submit(const DrawList& list);
    // Draws each render texture's list into its GPU target (cleared first); `drawn`, when
    // set, is called after each one with that target still the renderer's.
    void DrawTargets(const std::vector<std::shared_ptr<RenderTexture>>& targets,
                     const std::function<void(RenderTexture&)>& drawn = {});
    // Reads the renderer's current target's pixels into `target` (sized like it); false,
    // logged, when SDL cannot.
    bool ReadTarget(RenderTexture& target);
    // Frees the GPU copies of textures that no longer exist.
    void DropGone();
    std::size_t CachedTextures() const { return cache_.size(); }

private:
    struct Cached {
        std::shared_ptr<detail::Life> life;
        std::uint64_t id = 0;
        std::uint64_t revision = 0;  // of the pixels last uploaded
        SDL_Texture* texture = nullptr;
    };
    SDL_Texture* TextureFor(const Texture2D* texture);
    bool FillAsRect(const DrawList& list, const DrawCommand& cmd);

    SDL_Renderer* renderer_;
    std::unordered_map<const Texture2D*, Cached> cache_;
    const Texture2D* lastKey_ = nullptr;
    SDL_Texture* lastTexture_ = nullptr;
    std::vector<std::uint32_t> rebased_;
};

}  // namespace engine
