#include "engine/player/sdl_draw.h"

#include <cmath>
#include <cstddef>

#include "engine/asset/texture_2d.h"
#include "engine/log/log.h"
#include "engine/render/render_texture.h"

namespace engine {
namespace {

// The list's vertices go to SDL as they are: positions, colours and texture coordinates read
// with the vertex's stride.
static_assert(sizeof(Color32) == sizeof(SDL_Color));
static_assert(offsetof(DrawVertex, y) == offsetof(DrawVertex, x) + sizeof(float));
static_assert(offsetof(DrawVertex, v) == offsetof(DrawVertex, u) + sizeof(float));

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Alpha: return SDL_BLENDMODE_BLEND;
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
    }
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

SdlDraw::~SdlDraw() {
    for (auto& [key, c] : cache_)
        if (c.texture) SDL_DestroyTexture(c.texture);
}

SDL_Texture* SdlDraw::TextureFor(const Texture2D* texture) {
    if (!texture) return nullptr;
    if (texture == lastKey_) return lastTexture_;
    auto it = cache_.find(texture);
    // The same address may now hold another texture: the identity decides.
    if (it != cache_.end() && (!it->second.life->alive || it->second.id != texture->InstanceId())) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
        it = cache_.end();
    }
    if (it == cache_.end()) {
        Cached c;
        c.life = texture->LifeToken();
        c.id = texture->InstanceId();
        const auto* rt = dynamic_cast<const RenderTexture*>(texture);
        c.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                      rt ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, texture->Width(),
                                      texture->Height());
        if (!c.texture) {
            Log::Error("Texture '" + texture->Name() + "' could not be uploaded: " + SDL_GetError());
        } else if (!rt) {
            SDL_UpdateTexture(c.texture, nullptr, texture->Pixels().data(), texture->Width() * 4);
        }
        it = cache_.emplace(texture, std::move(c)).first;
    }
    lastKey_ = texture;
    lastTexture_ = it->second.texture;
    return lastTexture_;
}

int SdlDraw::Submit(const DrawList& list) {
    const auto& verts = list.Vertices();
    const auto& indices = list.Indices();
    if (verts.empty()) return 0;
    // The one-entry look-up only lives for one list: between frames a texture may be gone and
    // its address taken by another.
    lastKey_ = nullptr;
    const float* xy = &verts[0].x;
    const auto* color = reinterpret_cast<const SDL_Color*>(&verts[0].color);
    const float* uv = &verts[0].u;
    const int stride = static_cast<int>(sizeof(DrawVertex));
    const int vertexCount = static_cast<int>(verts.size());
    int calls = 0;
    bool clipOn = false;
    for (const DrawCommand& cmd : list.Commands()) {
        if (cmd.indexCount == 0) continue;
        SDL_Texture* tex = TextureFor(cmd.texture);
        if (cmd.texture && !tex) continue;
        if (tex) {
            SDL_SetTextureBlendMode(tex, ToSdl(cmd.blend));
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, ToSdl(cmd.blend));
        }
        if (cmd.clipped) {
            const SDL_Rect r{static_cast<int>(std::floor(cmd.clip.x)), static_cast<int>(std::floor(cmd.clip.y)),
                             static_cast<int>(std::ceil(cmd.clip.width)), static_cast<int>(std::ceil(cmd.clip.height))};
            SDL_RenderSetClipRect(renderer_, &r);
            clipOn = true;
        } else if (clipOn) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            clipOn = false;
        }
        if (SDL_RenderGeometryRaw(renderer_, tex, xy, stride, color, stride, uv, stride, vertexCount,
                                  indices.data() + cmd.firstIndex, static_cast<int>(cmd.indexCount), 4) != 0) {
            Log::Error(std::string("Drawing failed: ") + SDL_GetError());
        }
        ++calls;
    }
    if (clipOn) SDL_RenderSetClipRect(renderer_, nullptr);
    return calls;
}

void SdlDraw::DrawTargets(const std::vector<std::shared_ptr<RenderTexture>>& targets) {
    if (targets.empty()) return;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    for (const auto& rt : targets) {
        SDL_Texture* tex = TextureFor(rt.get());
        if (!tex || SDL_SetRenderTarget(renderer_, tex) != 0) continue;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        Submit(rt->Contents());
    }
    SDL_SetRenderTarget(renderer_, previous);
}

void SdlDraw::DropGone() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.life->alive) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            if (it->first == lastKey_) {
                lastKey_ = nullptr;
                lastTexture_ = nullptr;
            }
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
