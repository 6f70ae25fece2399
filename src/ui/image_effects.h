#pragma once
// Effects on graphics and cameras:
//   SetFlowTexMaterial  feeds a flowing-light material on a graphic: the sprite's place in its
//                       atlas and the effect's settings, as the shader's properties
//   UIExtend::SetGray   greys a graphic out with the shared grey material (loaded once)
//   PostEffectBase      a camera effect's material, made from its shader on first use
//   RadialBlurEffect    a full-screen radial blur blended over the picture (DoBlur), run
//                       over the camera's picture each frame
// Shaders of camera effects are passes run on the picture's pixels, registered by name
// (PostEffectShaders); "Custom/RadialBlur" is built in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/render/image_effect.h"

namespace engine {
class Graphic;
class Material;
class Texture2D;
}  // namespace engine

class SetFlowTexMaterial : public engine::Component {
public:
    engine::Vector2 tiling{1, 1};
    float amScale = 0.05f;
    float width = 1;
    std::shared_ptr<engine::Texture2D> flowTex;
    engine::Color tintCol{0, 0, 0, 0};
    float speed = 2;
    float widthRate = 1, heightRate = 1;
    float xOffsetRate = 0, yOffsetRate = 0;
    static constexpr float kClipSoft = 10;

    void Awake() override { Init(); }
    void Start() override { SetShader(); }
    void Init();
    void SetShader();

private:
    engine::Graphic* graphic_ = nullptr;
};

class UIExtend {
public:
    // The material loader: (bundle, asset name, done). The resource facade's by default.
    using Loader = std::function<void(const std::string&, const std::string&,
                                      std::function<void(std::shared_ptr<engine::Material>)>)>;
    static void SetLoader(Loader loader);
    static void SetGray(engine::Graphic* img, bool isGray, const std::string& matPath);
    static const std::shared_ptr<engine::Material>& GrayMat();
    static void ResetGrayMat();
    static constexpr const char* kDefaultPath = "art/other/materials/GrayMaterial.mat";
};

// A shader of camera effects: passes over pixels with the material's values.
struct PostEffectShader {
    using Pass = std::function<void(const engine::Material&, const engine::Texture2D& source, engine::Texture2D& out)>;
    std::vector<Pass> passes;
};

class PostEffectShaders {
public:
    static void Register(const std::string& name, PostEffectShader shader);
    static const PostEffectShader* Find(const std::string& name);
    // Runs pass `pass` of the material's shader from `source` into `out` (sized like it).
    static bool Blit(const engine::Texture2D& source, engine::Texture2D& out, const engine::Material& material,
                     int pass);
};

class PostEffectBase : public engine::Component {
public:
    std::string shader;
    // The material, made on the first request with a usable shader; null until then.
    engine::Material* GetMaterial();
    static std::shared_ptr<engine::Material> GenerateMaterial(const std::string& shader);
    static std::shared_ptr<engine::Material> CreateMat(const std::string& shader);

private:
    std::shared_ptr<engine::Material> material_;
};

// On a camera, the blur runs over every frame the camera draws (as its image effect).
class RadialBlurEffect : public PostEffectBase, public engine::IImageEffect {
public:
    float blurFactor = 0.0236f;
    float lerpFactor = 2;
    int downSampleFactor = 0;
    engine::Vector2 blurCenter{0.5f, 0.5f};

    RadialBlurEffect() { shader = "Custom/RadialBlur"; }
    void DoBlur(const engine::Texture2D& source, engine::Texture2D& destination);
    void OnRenderImage(const engine::Texture2D& source, engine::Texture2D& destination) override {
        DoBlur(source, destination);
    }
};
