#include "engine/render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/asset/sprite.h"
#include "engine/core/engine.h"
#include "engine/core/quaternion.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_passes.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

FrameRenderer* gCurrent = nullptr;

std::uint8_t Byte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); }

Color32 ToColor32(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// World -> draw-list pixels of one camera's target (top-left origin), with the distance along
// the view axis. Set up once per camera so the per-vertex work is a rotation and a scale.
struct Projector {
    Vector3 position;
    Quaternion inverse;
    bool orthographic = true;
    float sx = 1, sy = 1;  // camera space -> viewport fraction (before the perspective divide)
    Rect pixels;           // the camera's rect in target pixels (bottom-left origin)
    float targetHeight = 0;
    float nearPlane = 0, farPlane = 0;

    explicit Projector(const Camera& c) {
        const Transform* t = c.GetTransform();
        position = t ? t->Position() : Vector3{};
        inverse = t ? t->Rotation().Inverse() : Quaternion{};
        unrotated = inverse.x == 0 && inverse.y == 0 && inverse.z == 0;
        orthographic = c.orthographic;
        pixels = c.PixelRect();
        targetHeight = static_cast<float>(c.PixelHeight());
        const float aspect = c.Aspect();
        if (orthographic) {
            const float size = c.orthographicSize != 0 ? c.orthographicSize : 1e-4f;
            sx = 1 / (2 * size * aspect);
            sy = 1 / (2 * size);
        } else {
            const float ht = std::tan(std::clamp(c.fieldOfView, 0.01f, 179.f) * std::numbers::pi_v<float> / 360.f);
            sx = 1 / (2 * ht * aspect);
            sy = 1 / (2 * ht);
        }
        nearPlane = orthographic ? -c.farClipPlane : c.nearClipPlane;
        farPlane = c.farClipPlane;
    }

    bool unrotated = true;  // the camera looks straight along +z: camera space is a shift away

    // Camera space of a world point, and of a world direction.
    Vector3 ToCamera(Vector3 world) const { return unrotated ? world - position : inverse * (world - position); }
    Vector3 ToCameraDir(Vector3 dir) const { return unrotated ? dir : inverse * dir; }

    // A camera-space point to draw-list pixels; false when it is behind a perspective camera
    // (it cannot be drawn).
    bool Project(Vector3 p, float& x, float& y) const {
        float vx = p.x * sx, vy = p.y * sy;
        if (!orthographic) {
            if (p.z <= 1e-5f) return false;
            vx /= p.z;
            vy /= p.z;
        }
        x = pixels.x + (0.5f + vx) * pixels.width;
        y = targetHeight - (pixels.y + (0.5f + vy) * pixels.height);
        return true;
    }
};

}  // namespace

FrameRenderer::FrameRenderer(Engine& engine) : engine_(engine) {
    if (gCurrent) throw std::logic_error("only one frame renderer may be attached at a time");
    gCurrent = this;
    hook_ = engine_.AddPhaseHook(Phase::Render, [this] { Build(); });
}

FrameRenderer::~FrameRenderer() {
    engine_.RemovePhaseHook(Phase::Render, hook_);
    gCurrent = nullptr;
}

FrameRenderer* FrameRenderer::Current() { return gCurrent; }

void FrameRenderer::Build() {
    screen_.Clear();
    targets_.clear();
    const int frame = engine_.FrameCount();
    for (Camera* camera : Camera::AllCameras()) {
        const bool effects = runsEffects_ && !camera->ImageEffects().empty();
        if (!camera->targetTexture) {
            if (effects) DrawThroughEffects(*camera, screen_);
            else DrawCamera(*camera, screen_);
            continue;
        }
        RenderTexture& rt = *camera->targetTexture;
        const bool first = rt.DrawnFrame() != frame;
        if (first) {
            rt.Contents().Clear();
            rt.SetDrawnFrame(frame);
        }
        // The camera's own picture goes in the list first, so that its result is ready before
        // the texture that shows it is drawn.
        if (effects) DrawThroughEffects(*camera, rt.Contents());
        else DrawCamera(*camera, rt.Contents());
        if (first) targets_.push_back(camera->targetTexture);
    }
    // Pictures of cameras gone or without effects now are let go.
    for (auto it = stages_.begin(); it != stages_.end();) {
        if (it->second.frame != frame) it = stages_.erase(it);
        else ++it;
    }
    RenderPasses::Run(screen_, Screen::Info());
}

void FrameRenderer::DrawThroughEffects(Camera& camera, DrawList& out) {
    const int frame = engine_.FrameCount();
    const int w = std::max(1, camera.PixelWidth()), h = std::max(1, camera.PixelHeight());
    EffectStage& stage = stages_[camera.InstanceId()];
    if (!stage.source || stage.source->Width() != w || stage.source->Height() != h) {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        stage.source = std::make_shared<RenderTexture>(w, h);
        stage.source->SetName(camera.Owner() ? camera.Owner()->Name() + " picture" : "camera picture");
        stage.result = std::make_shared<Texture2D>(w, h, std::vector<Color32>(n));
        stage.scratch = std::make_shared<Texture2D>(w, h, std::vector<Color32>(n));
    }
    stage.camera = camera.InstanceId();
    stage.frame = frame;
    RenderTexture& rt = *stage.source;
    // Its own target's list, a new one every frame, and drawn from a fresh start: what earlier
    // cameras drew is below the result, not in it.
    rt.Contents().Clear();
    rt.SetDrawnFrame(frame);
    // The picture is the size of the camera's target, so the camera draws into it as there.
    DrawCamera(camera, rt.Contents());
    targets_.push_back(stage.source);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Color32 white{255, 255, 255, 255};
    const DrawVertex quad[4] = {{0, 0, white, 0, 0}, {fw, 0, white, 1, 0}, {fw, fh, white, 1, 1}, {0, fh, white, 0, 1}};
    out.AddQuad(stage.result.get(), quad, BlendMode::Alpha);
}

bool FrameRenderer::IsEffectSource(const RenderTexture& target) const {
    for (const auto& [id, stage] : stages_)
        if (stage.source.get() == &target) return true;
    return false;
}

std::shared_ptr<Texture2D> FrameRenderer::EffectResult(const Camera& camera) const {
    auto it = stages_.find(camera.InstanceId());
    return it == stages_.end() || it->second.frame != engine_.FrameCount() ? nullptr : it->second.result;
}

void FrameRenderer::RunImageEffects(const RenderTexture& source) {
    EffectStage* stage = nullptr;
    for (auto& [id, s] : stages_)
        if (s.source.get() == &source) stage = &s;
    if (!stage) return;
    Texture2D& result = *stage->result;
    const std::size_t n = static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height());
    std::vector<IImageEffect*> effects;
    for (Camera* c : Camera::AllCameras())
        if (c->InstanceId() == stage->camera) effects = c->ImageEffects();
    if (source.Pixels().size() != n || effects.empty()) {
        // Pixels of another size (a failed read-back) or the effects went: the picture as drawn.
        if (source.Pixels().size() == n) result.MutablePixels() = source.Pixels();
        result.MarkChanged();
        return;
    }
    // Each effect from the previous one's result; the last one writes the result.
    const Texture2D* from = &source;
    Texture2D* spare = stage->scratch.get();
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const bool last = i + 1 == effects.size();
        Texture2D& to = last ? result : (from == spare ? result : *spare);
        if (to.Pixels().size() != n) to.MutablePixels().assign(n, Color32{});
        try {
            effects[i]->OnRenderImage(*from, to);
        } catch (const std::exception& e) {
            Log::Error(std::string("An image effect failed: ") + e.what());
            to.MutablePixels() = from->Pixels();
        }
        if (to.Pixels().size() != n) to.MutablePixels() = from->Pixels();
        from = &to;
    }
    if (from != &result) result.MutablePixels() = from->Pixels();
    result.MarkChanged();
}

void FrameRenderer::DrawCamera(Camera& camera, DrawList& out) {
    const Projector proj(camera);
    const Rect& px = proj.pixels;
    if (px.width <= 0 || px.height <= 0) return;
    // Draw-list space of the camera's rect; a camera covering its whole target needs no clip,
    // which keeps its sprites batchable with the UI's.
    const Rect view{px.x, proj.targetHeight - px.y - px.height, px.width, px.height};
    const bool full =
        px.x <= 0 && px.y <= 0 && px.width >= static_cast<float>(camera.PixelWidth()) && px.height >= proj.targetHeight;
    const Rect* clip = full ? nullptr : &view;

    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const Color32 bg = ToColor32(camera.backgroundColor);
        const DrawVertex quad[4] = {{view.x, view.y, bg, 0, 0},
                                    {view.XMax(), view.y, bg, 1, 0},
                                    {view.XMax(), view.YMax(), bg, 1, 1},
                                    {view.x, view.YMax(), bg, 0, 1}};
        out.AddQuad(nullptr, quad, BlendMode::Opaque, clip);
    }

    keys_.clear();
    items_.clear();
    corners_.clear();
    meshIndices_.clear();
    std::string rankName = "Default";
    int rank = SortingLayers::Rank(rankName);
    for (const SpriteRenderer* r : SpriteRenderer::AllEnabled()) {
        const Sprite* sprite = r->sprite.get();
        const SceneObject* owner = r->Owner();
        if (!sprite || !sprite->Texture() || !owner || !camera.Sees(owner->Layer()) || r->color.a <= 0) continue;
        // The sprite's origin and its two axes (scaled) in camera space, once per sprite; each
        // corner is then two multiply-adds away.
        const Transform* t = r->GetTransform();
        const Quaternion rot = t->Rotation();
        const Vector3 scale = t->LossyScale();
        const bool plain = rot.x == 0 && rot.y == 0 && rot.z == 0;
        const Vector3 origin = proj.ToCamera(t->Position());
        const Vector3 axisX = proj.ToCameraDir(plain ? Vector3{scale.x, 0, 0} : rot * Vector3{scale.x, 0, 0});
        const Vector3 axisY = proj.ToCameraDir(plain ? Vector3{0, scale.y, 0} : rot * Vector3{0, scale.y, 0});

        const Texture2D& tex = *sprite->Texture();
        const Rect tr = sprite->TextureRect();
        const float ppu = sprite->PixelsPerUnit() > 0 ? sprite->PixelsPerUnit() : 100.f;
        const Vector2 pivot = sprite->Pivot();
        const float tw = static_cast<float>(std::max(tex.Width(), 1)),
                    th = static_cast<float>(std::max(tex.Height(), 1));
        const float fx = (r->flipX ? -1.f : 1.f) / ppu, fy = (r->flipY ? -1.f : 1.f) / ppu;
        const Color32 tint = ToColor32(r->color);

        const auto first = static_cast<std::uint32_t>(corners_.size());
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f, zSum = 0;
        bool drawable = true;
        // A point of the sprite's rectangle, in texture pixels from the rectangle's top-left.
        auto add = [&](float rx, float ry) {
            // The pivot is measured from the rectangle's bottom-left, like the local space.
            const float lx = (rx - pivot.x * tr.width) * fx;
            const float ly = ((tr.height - ry) - pivot.y * tr.height) * fy;
            const Vector3 c = origin + axisX * lx + axisY * ly;
            DrawVertex v;
            if (!proj.Project(c, v.x, v.y)) drawable = false;
            v.color = tint;
            v.u = (tr.x + rx) / tw;
            v.v = (tr.y + ry) / th;
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            zSum += c.z;
            corners_.push_back(v);
        };
        if (sprite->HasMesh()) {
            for (const Vector2& mv : sprite->Mesh()->vertices) add(mv.x, mv.y);
        } else {
            add(0, 0);
            add(tr.width, 0);
            add(tr.width, tr.height);
            add(0, tr.height);
        }
        const auto count = static_cast<std::uint32_t>(corners_.size()) - first;
        const float distance = count ? zSum / static_cast<float>(count) : 0;
        const bool outside = maxX < view.x || minX > view.XMax() || maxY < view.y || minY > view.YMax();
        const bool clipped = !camera.orthographic && (distance < proj.nearPlane || distance > proj.farPlane);
        if (!drawable || outside || clipped || count == 0) {
            corners_.resize(first);
            continue;
        }
        // Most sprites share a layer: the rank of the last name looked up is kept.
        if (r->sortingLayerName != rankName) {
            rankName = r->sortingLayerName;
            rank = SortingLayers::Rank(rankName);
        }
        // Rank and order as one unsigned number that compares like the pair.
        const std::uint64_t group = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(rank) ^ 0x80000000u) << 32) |
                                    (static_cast<std::uint32_t>(r->sortingOrder) ^ 0x80000000u);
        keys_.push_back(SortKey{group, distance, static_cast<std::uint32_t>(items_.size()), r->InstanceId()});
        items_.push_back(Item{sprite->Texture().get(), sprite->HasMesh() ? &sprite->Mesh()->triangles : nullptr,
                              r->blend, first, count});
    }

    std::sort(keys_.begin(), keys_.end(), [](const SortKey& a, const SortKey& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.id < b.id;
    });

    static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (const SortKey& key : keys_) {
        const Item& item = items_[key.item];
        const std::span<const DrawVertex> verts(corners_.data() + item.firstVertex, item.vertexCount);
        if (item.mesh) {
            meshIndices_.assign(item.mesh->begin(), item.mesh->end());
            out.AddTriangles(item.texture, verts, meshIndices_, item.blend, clip);
        } else {
            out.AddTriangles(item.texture, verts, kQuad, item.blend, clip);
        }
    }
}

}  // namespace engine
