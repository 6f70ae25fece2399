/*
 * Draws lists of coloured, textured triangles through an SDL renderer. Submit walks a list's
 * commands in order, sets blend mode and clip for each, and draws it either as a plain fill or as
 * indexed geometry. Textures come from a cache keyed by address, which uploads on first use and
 * again when the pixels' revision changes. DrawTargets runs the same Submit with a render
 * texture's GPU target bound, so it has to come before the list that samples those targets.
 */
#include "engine/player/sdl_draw.h"

#include <algorithm>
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
// Submit hands SDL one float pointer for each pair, the address of x and the address of u, so y
// and v must follow them directly.
static_assert(offsetof(DrawVertex, y) == offsetof(DrawVertex, x) + sizeof(float));
static_assert(offsetof(DrawVertex, v) == offsetof(DrawVertex, u) + sizeof(float));

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Alpha: return SDL_BLENDMODE_BLEND;
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
    }
    // Reached for a value outside the enumerators; it blends like Alpha.
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

// A plain rectangle of one colour (a camera's background, a UI panel) is a fill: SDL's
// software renderer would otherwise rasterise its two triangles pixel by pixel.
bool SdlDraw::FillAsRect(const DrawList& list, const DrawCommand& cmd) {
    // Six indices make the two triangles of a quad. Each rejection returns before the renderer is
    // touched, so Submit can still draw the command as geometry.
    if (cmd.indexCount != 6) return false;
    const std::uint32_t* ix = list.Indices().data() + cmd.firstIndex;
    const auto& verts = list.Vertices();
    float x0 = verts[ix[0]].x, x1 = x0, y0 = verts[ix[0]].y, y1 = y0;
    const Color32 c = verts[ix[0]].color;
    for (int i = 0; i < 6; ++i) {
        const DrawVertex& v = verts[ix[i]];
        if (!(v.color == c)) return false;
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    // Both triangles must lie on the rectangle's corners, covering it.
    for (int i = 0; i < 6; ++i) {
        const DrawVertex& v = verts[ix[i]];
        if ((v.x != x0 && v.x != x1) || (v.y != y0 && v.y != y1)) return false;
    }
    // Two triangles over a shared diagonal.
    if (!((ix[0] == ix[3] && ix[2] == ix[4]) || (ix[0] == ix[4] && ix[2] == ix[3]))) return false;
    // The shared diagonal must differ in both x and y. Indices 0,1,2,0,2,3 pass the test above
    // with 0-2 as diagonal; if those two vertices had the same x, it would be an edge and not a
    // diagonal.
    if (verts[ix[0]].x == verts[ix[2]].x || verts[ix[0]].y == verts[ix[2]].y) return false;
    SDL_SetRenderDrawBlendMode(renderer_, ToSdl(cmd.blend));
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderFillRectF(renderer_, &r);
    return true;
}

// The renderer is borrowed and not destroyed here. It must outlive this object, because SDL frees
// a renderer's textures along with it.
SdlDraw::~SdlDraw() {
    for (auto& [key, c] : cache_)
        if (c.texture) SDL_DestroyTexture(c.texture);
}

// Returns null for a null texture and for one SDL could not create. The failure is cached too, so
// the error is logged once and not at every draw.
SDL_Texture* SdlDraw::TextureFor(const Texture2D* texture) {
    if (!texture) return nullptr;
    // This shortcut skips the life, identity and revision checks below, so a run of commands with
    // one texture costs a single look-up.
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
        // A render texture gets a target and no upload: its picture comes from DrawTargets, so its
        // revision is not tracked either.
        const auto* rt = dynamic_cast<const RenderTexture*>(texture);
        c.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                      rt ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, texture->Width(),
                                      texture->Height());
        if (!c.texture) {
            Log::Error("Texture '" + texture->Name() + "' could not be uploaded: " + SDL_GetError());
        } else if (!rt) {
            SDL_UpdateTexture(c.texture, nullptr, texture->Pixels().data(), texture->Width() * 4);
            c.revision = texture->Revision();
        }
        it = cache_.emplace(texture, std::move(c)).first;
    } else if (Cached& c = it->second;
               c.texture && c.revision != texture->Revision() && !dynamic_cast<const RenderTexture*>(texture)) {
        // Drawn into since the upload (a glyph atlas taking new glyphs): the pixels again.
        SDL_UpdateTexture(c.texture, nullptr, texture->Pixels().data(), texture->Width() * 4);
        c.revision = texture->Revision();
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
        // Without this skip, a command whose texture failed would be drawn as untextured geometry
        // in its vertex colours.
        if (cmd.texture && !tex) continue;
        if (tex) {
            // SDL keeps the blend mode on the texture, and commands sharing a texture may blend
            // differently, so it is set for each command. Untextured geometry takes the renderer's
            // draw blend mode.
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
        if (!tex && FillAsRect(list, cmd)) {
            ++calls;
            continue;
        }
        // SDL looks at every vertex it is given, not only the indexed ones: each command gets
        // just the range of vertices its indices use, with the indices counted from its start.
        const std::uint32_t* first = indices.data() + cmd.firstIndex;
        // For indices 40,41,42,40,42,43, lo is 40 and hi is 43: SDL gets 4 vertices starting at
        // vertex 40, with the indices rewritten as 0,1,2,0,2,3.
        std::uint32_t lo = first[0], hi = first[0];
        for (std::uint32_t i = 1; i < cmd.indexCount; ++i) {
            lo = std::min(lo, first[i]);
            hi = std::max(hi, first[i]);
        }
        const std::uint32_t* ix = first;
        if (lo > 0) {
            // A member buffer, so its capacity is reused from command to command. When lo is 0 the
            // list's own indices are passed without a copy.
            rebased_.resize(cmd.indexCount);
            for (std::uint32_t i = 0; i < cmd.indexCount; ++i) rebased_[i] = first[i] - lo;
            ix = rebased_.data();
        }
        (void)vertexCount;
        // The float pointers advance in floats and the colour pointer in bytes, hence the two
        // offset forms. The last argument is the size of one index in bytes. A failed call is
        // logged, still counted, and the remaining commands go on.
        if (SDL_RenderGeometryRaw(
                renderer_, tex, xy + lo * (stride / sizeof(float)), stride,
                reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(color) + lo * stride), stride,
                uv + lo * (stride / sizeof(float)), stride, static_cast<int>(hi - lo + 1), ix,
                static_cast<int>(cmd.indexCount), 4) != 0) {
            Log::Error(std::string("Drawing failed: ") + SDL_GetError());
        }
        ++calls;
    }
    // The next list starts with clipOn false and would not lift a clip left over from this one.
    if (clipOn) SDL_RenderSetClipRect(renderer_, nullptr);
    return calls;
}

// Targets are drawn in the order given, so one that samples another sees this round's picture only
// if the other comes earlier. A target that cannot be created or bound is skipped, without a call
// to drawn.
void SdlDraw::DrawTargets(const std::vector<std::shared_ptr<RenderTexture>>& targets,
                          const std::function<void(RenderTexture&)>& drawn) {
    if (targets.empty()) return;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    for (const auto& rt : targets) {
        SDL_Texture* tex = TextureFor(rt.get());
        if (!tex || SDL_SetRenderTarget(renderer_, tex) != 0) continue;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        Submit(rt->Contents());
        if (drawn) drawn(*rt);
    }
    SDL_SetRenderTarget(renderer_, previous);
}

// The pixels come from whatever target is bound, not from the one passed in, so call this while
// that target is current, as it is inside the drawn callback of DrawTargets.
bool SdlDraw::ReadTarget(RenderTexture& target) {
    const int w = target.Width(), h = target.Height();
    auto& px = target.MutablePixels();
    px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const SDL_Rect all{0, 0, w, h};
    if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) {
        Log::Error("The picture of '" + target.Name() + "' could not be read back: " + SDL_GetError());
        return false;
    }
    target.MarkChanged();
    return true;
}

void SdlDraw::DropGone() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.life->alive) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            // The one-entry look-up must not keep pointing at the SDL texture just destroyed.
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
