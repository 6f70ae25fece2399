/*
 * Feeds materials to graphics and runs pixel shaders on the CPU. SetFlowTexMaterial computes atlas
 * rates in Init and sends them to the material in SetShader, so Init has to run first. UIExtend
 * keeps one grey material for all graphics, loaded on demand. Post effects look up their passes by
 * shader name in a shared registry; RadialBlurEffect runs two of them, first blurring a scaled
 * copy and then mixing it over the source.
 */
#include "ui/image_effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/asset/material.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/log/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "resload/res_mgr.h"

void SetFlowTexMaterial::Init() {
    graphic_ = GetComponent<engine::Graphic>();
    auto* image = dynamic_cast<engine::Image*>(graphic_);
    // Without a sprite and texture the rates keep their defaults, which cover the whole texture:
    // size 1 and offset 0.
    if (!image || !image->GetSprite() || !image->GetSprite()->Texture()) return;
    const engine::Sprite& s = *image->GetSprite();
    const float tw = static_cast<float>(s.Texture()->Width()), th = static_cast<float>(s.Texture()->Height());
    if (tw <= 0 || th <= 0) return;
    const engine::Rect& r = s.TextureRect();
    // The atlas rectangle counts rows from the top; the shader's offsets from the bottom.
    yOffsetRate = (th - r.YMax()) / th;
    xOffsetRate = r.x / tw;
    widthRate = r.width / tw;
    heightRate = r.height / th;
}

void SetFlowTexMaterial::SetShader() {
    if (!graphic_) graphic_ = GetComponent<engine::Graphic>();
    if (!graphic_) return;
    // A material already on the graphic is changed in place, so other graphics holding the same
    // one get these values too. Later changes to the fields reach it only when SetShader runs
    // again.
    auto m = graphic_->GetMaterial();
    if (!m) {
        m = std::make_shared<engine::Material>("UI/FlowLight");
        graphic_->SetMaterial(m);
    }
    m->SetVector("_Tiling", {tiling.x, tiling.y, 0, 0});
    m->SetFloat("_AmScale", amScale);
    m->SetFloat("_Width", width);
    m->SetTexture("_FlowTex", flowTex);
    m->SetColor("_FlowlightColor", tintCol);
    m->SetFloat("_MoveSpeed", speed);
    m->SetFloat("_WidthRate", widthRate);
    m->SetFloat("_HeightRate", heightRate);
    m->SetFloat("_XOffset", xOffsetRate);
    m->SetFloat("_YOffset", yOffsetRate);
    m->SetFloat("_ClipSoftX", kClipSoft);
    m->SetFloat("_ClipSoftY", kClipSoft);
}

namespace {
std::shared_ptr<engine::Material>& Gray() {
    static std::shared_ptr<engine::Material> gray;
    return gray;
}
UIExtend::Loader& LoaderSlot() {
    static UIExtend::Loader loader;
    return loader;
}
// True for an empty string as well. The character is taken as unsigned because isspace is
// undefined for negative values.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}
}  // namespace

void UIExtend::SetLoader(Loader loader) { LoaderSlot() = std::move(loader); }
const std::shared_ptr<engine::Material>& UIExtend::GrayMat() { return Gray(); }
void UIExtend::ResetGrayMat() { Gray().reset(); }

void UIExtend::SetGray(engine::Graphic* img, bool isGray, const std::string& matPath) {
    if (!img) return;
    // Once the grey material is cached, matPath no longer matters and the change happens at once.
    if (Gray()) {
        img->SetMaterial(isGray ? Gray() : nullptr);
        return;
    }
    // Removing the grey needs no material, so nothing is loaded for it.
    if (!isGray) {
        img->SetMaterial(nullptr);
        return;
    }
    const std::string path = Blank(matPath) ? kDefaultPath : matPath;
    // The load may finish after the graphic is gone, so the callback holds a Ref and checks it
    // rather than keeping the raw pointer.
    engine::Ref<engine::Graphic> target(img);
    auto done = [target](std::shared_ptr<engine::Material> m) {
        // A failed load leaves the cache empty, so the next request to grey something tries again.
        if (!m) return;
        // Cached even when the target no longer exists, for the graphics that come later.
        Gray() = m;
        if (target) target->SetMaterial(m);
    };
    // A loader set with SetLoader replaces ResMgr completely; both report through the same
    // callback.
    if (LoaderSlot()) {
        LoaderSlot()(path, "GrayMaterial", done);
        return;
    }
    ResMgr::Instance()->Load<engine::Material>(path, "GrayMaterial", done);
}

namespace {
// A function-local static is built on first use, which matters because kRadialBlur registers its
// shader during static initialisation.
std::map<std::string, PostEffectShader>& Shaders() {
    static std::map<std::string, PostEffectShader> shaders;
    return shaders;
}

// Takes the nearest pixel without filtering. In a texture 4 wide, u = 0.625 gives 2.5 and so
// column 2, while u = 1 gives 4 and is clamped to column 3. Coordinates outside the picture repeat
// its edge. Width and height must be at least 1.
engine::Color32 Sample(const engine::Texture2D& t, float u, float v) {
    const int w = t.Width(), h = t.Height();
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(w)), 0, w - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(h)), 0, h - 1);
    return t.Pixels()[static_cast<std::size_t>(y * w + x)];
}

// Pass 0: each pixel the mean of six samples on its way to the centre. Pass 1: the blurred
// picture (_BlurTex) over the sharp one, more of it further from the centre. The centre is in
// texture coordinates (v up from the bottom); the pixels' rows count from the top.
const bool kRadialBlur = [] {
    PostEffectShader s;
    s.passes.push_back([](const engine::Material& m, const engine::Texture2D& src, engine::Texture2D& out) {
        const float factor = m.GetFloat("_BlurFactor");
        const auto c = m.GetVector("_BlurCenter");
        const float cu = c[0], cv = 1 - c[1];
        const int w = out.Width(), h = out.Height();
        auto& px = out.MutablePixels();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The half step addresses the centre of the pixel rather than its corner.
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                // This is one step of the walk towards the centre; the sixth sample lies five
                // steps along. With a factor of 0.0236, a pixel at u = 0 and a centre at 0.5, du
                // is 0.0118 and the last sample is at 0.059.
                const float du = (cu - u) * factor, dv = (cv - v) * factor;
                // The sums are ints because six channel values can reach 1530, far more than a
                // byte holds.
                int sum[4] = {0, 0, 0, 0};
                for (int k = 0; k < 6; ++k) {
                    const engine::Color32 p =
                        Sample(src, u + du * static_cast<float>(k), v + dv * static_cast<float>(k));
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    sum[3] += p.a;
                }
                px[static_cast<std::size_t>(y * w + x)] = {
                    static_cast<std::uint8_t>(sum[0] / 6), static_cast<std::uint8_t>(sum[1] / 6),
                    static_cast<std::uint8_t>(sum[2] / 6), static_cast<std::uint8_t>(sum[3] / 6)};
            }
        }
    });
    s.passes.push_back([](const engine::Material& m, const engine::Texture2D& src, engine::Texture2D& out) {
        const auto blur = m.GetTexture("_BlurTex");
        const float lerp = m.GetFloat("_LerpFactor");
        const auto c = m.GetVector("_BlurCenter");
        const int w = out.Width(), h = out.Height();
        auto& px = out.MutablePixels();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                const engine::Color32 a = Sample(src, u, v);
                // With no blurred texture both inputs are the same, and the sharp picture comes
                // out unchanged.
                const engine::Color32 b = blur ? Sample(*blur, u, v) : a;
                // With a lerp factor of 2, a distance of 0.25 mixes half and half, and from 0.5
                // outwards only the blurred picture shows. Distance is in texture coordinates, so
                // on a picture that is not square the equal-mix rings are ellipses.
                const float t = std::clamp(lerp * std::hypot(u - c[0], v - (1 - c[1])), 0.0f, 1.0f);
                auto mix = [t](std::uint8_t p, std::uint8_t q) {
                    return static_cast<std::uint8_t>(
                        std::lround(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t));
                };
                px[static_cast<std::size_t>(y * w + x)] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
            }
        }
    });
    // RadialBlurEffect's constructor uses this same name; if the two differ, no material is made
    // and the effect only copies the picture.
    PostEffectShaders::Register("Custom/RadialBlur", std::move(s));
    return true;
}();
}  // namespace

void PostEffectShaders::Register(const std::string& name, PostEffectShader shader) {
    // Registering a name again replaces its passes.
    Shaders()[name] = std::move(shader);
}

const PostEffectShader* PostEffectShaders::Find(const std::string& name) {
    auto it = Shaders().find(name);
    // The pointer stays valid while other shaders are registered, since std::map does not move its
    // elements.
    return it == Shaders().end() ? nullptr : &it->second;
}

bool PostEffectShaders::Blit(const engine::Texture2D& source, engine::Texture2D& out, const engine::Material& material,
                             int pass) {
    const PostEffectShader* s = Find(material.Shader());
    if (!s || pass < 0 || pass >= static_cast<int>(s->passes.size())) return false;
    // Passes index pixels by y * w + x without checks, so both buffers must be full size. The
    // output is filled out here, while a source of the wrong size is refused.
    if (out.Pixels().size() != static_cast<std::size_t>(out.Width()) * static_cast<std::size_t>(out.Height())) {
        out.MutablePixels().assign(static_cast<std::size_t>(out.Width()) * static_cast<std::size_t>(out.Height()), {});
    }
    if (source.Pixels().size() != static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height()))
        return false;
    s->passes[static_cast<std::size_t>(pass)](material, source, out);
    return true;
}

std::shared_ptr<engine::Material> PostEffectBase::CreateMat(const std::string& shader) {
    if (shader.empty() || !PostEffectShaders::Find(shader)) return nullptr;
    return std::make_shared<engine::Material>(shader);
}

std::shared_ptr<engine::Material> PostEffectBase::GenerateMaterial(const std::string& shader) {
    return CreateMat(shader);
}

engine::Material* PostEffectBase::GetMaterial() {
    // A null result is not kept, so a shader registered later is picked up on the next call. Once
    // the material exists, changing the shader name has no effect.
    if (!material_) material_ = GenerateMaterial(shader);
    return material_.get();
}

void RadialBlurEffect::DoBlur(const engine::Texture2D& source, engine::Texture2D& destination) {
    engine::Material* m = GetMaterial();
    const auto copy = [&] { destination.MutablePixels() = source.Pixels(); };
    if (!m || destination.Width() != source.Width() || destination.Height() != source.Height()) {
        copy();
        return;
    }
    // The clamp keeps the shift valid, as a negative or too large one is undefined. A factor of 1
    // turns 1920 x 1080 into 960 x 540, and the lower limit of 1 keeps small pictures from
    // shrinking to nothing.
    const int shift = std::clamp(downSampleFactor, 0, 16);
    const int w = std::max(1, source.Width() >> shift), h = std::max(1, source.Height() >> shift);
    auto a = std::make_shared<engine::Texture2D>(w, h, std::vector<engine::Color32>(static_cast<std::size_t>(w * h)));
    auto b = std::make_shared<engine::Texture2D>(w, h, std::vector<engine::Color32>(static_cast<std::size_t>(w * h)));
    // Source into A (scaled), the blur from A into B, then B over the source.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            a->MutablePixels()[static_cast<std::size_t>(y * w + x)] =
                Sample(source, (static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                       (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
        }
    }
    // The settings are sent on every call, so changes to the fields show in the next frame.
    m->SetFloat("_BlurFactor", blurFactor);
    m->SetVector("_BlurCenter", {blurCenter.x, blurCenter.y, 0, 0});
    if (!PostEffectShaders::Blit(*a, *b, *m, 0)) {
        copy();
        return;
    }
    // Has to come before pass 1, which reads the blurred picture from this property.
    m->SetTexture("_BlurTex", b);
    m->SetFloat("_LerpFactor", lerpFactor);
    if (!PostEffectShaders::Blit(source, destination, *m, 1)) copy();
    // Drops the material's hold on the temporary texture, so it can be freed when this call
    // returns.
    m->SetTexture("_BlurTex", nullptr);
}
