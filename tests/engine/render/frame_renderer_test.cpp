#include "engine/render/frame_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/asset/sprite.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_passes.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "support/engine_fixture.h"

namespace {

using engine::BlendMode;
using engine::Camera;
using engine::Color;
using engine::Color32;
using engine::DrawCommand;
using engine::DrawList;
using engine::DrawVertex;
using engine::SceneObject;
using engine::SpriteRenderer;
using engine::Texture2D;
using engine::Vector3;

std::shared_ptr<Texture2D> Solid(int w, int h, Color32 c) {
    return std::make_shared<Texture2D>(w, h, std::vector<Color32>(static_cast<std::size_t>(w * h), c));
}

// The design screen seen at 100 pixels per unit, the world origin in its centre (360, 640).
class FrameRendererTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::SortingLayers::Reset();
        renderer_ = std::make_unique<engine::FrameRenderer>(Eng());
        camera_ = AddCamera("Main Camera");
    }
    void TearDown() override {
        renderer_.reset();
        engine::RenderPasses::Unregister("test");
        EngineTest::TearDown();
    }

    Camera* AddCamera(const char* name) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform()->SetLocalPosition({0, 0, -10});
        auto* c = o->AddComponent<Camera>();
        c->orthographicSize = 6.4f;
        c->backgroundColor = {1, 0, 0, 1};
        return c;
    }
    SpriteRenderer* AddSprite(const std::shared_ptr<Texture2D>& tex, Vector3 at, int order = 0) {
        SceneObject* o = SceneObject::Create("sprite");
        o->GetTransform()->SetLocalPosition(at);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = engine::Sprite::Covering(tex);
        r->sortingOrder = order;
        return r;
    }
    const DrawList& Frame() {
        Eng().Frame();
        return renderer_->ScreenList();
    }
    // The vertices of a command's first quad.
    static const DrawVertex* Quad(const DrawList& list, std::size_t command, std::size_t quad = 0) {
        const DrawCommand& c = list.Commands().at(command);
        return &list.Vertices()[list.Indices()[c.firstIndex + quad * 6]];
    }

    std::unique_ptr<engine::FrameRenderer> renderer_;
    Camera* camera_ = nullptr;
};

TEST_F(FrameRendererTest, ACameraClearsItsRectAndDrawsASpriteWhereItStands) {
    auto tex = Solid(50, 20, {0, 255, 0, 255});
    AddSprite(tex, {1, 2, 0});
    const DrawList& list = Frame();
    ASSERT_EQ(list.Commands().size(), 2u);
    // First the background over the whole screen, opaque, untextured.
    const DrawCommand& bg = list.Commands()[0];
    EXPECT_EQ(bg.texture, nullptr);
    EXPECT_EQ(bg.blend, BlendMode::Opaque);
    EXPECT_FALSE(bg.clipped);
    const DrawVertex* b = Quad(list, 0);
    EXPECT_EQ(b[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(b[2].x, 720);
    EXPECT_FLOAT_EQ(b[2].y, 1280);
    // Then the sprite: 50 x 20 px centred at (460, 440) in top-left draw space.
    EXPECT_EQ(list.Commands()[1].texture, tex.get());
    const DrawVertex* s = Quad(list, 1);
    EXPECT_FLOAT_EQ(s[0].x, 435);
    EXPECT_FLOAT_EQ(s[0].y, 430);
    EXPECT_FLOAT_EQ(s[2].x, 485);
    EXPECT_FLOAT_EQ(s[2].y, 450);
    EXPECT_FLOAT_EQ(s[0].u, 0);
    EXPECT_FLOAT_EQ(s[2].u, 1);
}

TEST_F(FrameRendererTest, SortingLayerThenOrderThenDistanceDecideWhatIsDrawnLast) {
    engine::SortingLayers::Define({"Back", "Default", "Front"});
    auto a = Solid(4, 4, {}), b = Solid(4, 4, {}), c = Solid(4, 4, {}), d = Solid(4, 4, {}), e = Solid(4, 4, {});
    SpriteRenderer* front = AddSprite(a, {0, 0, 0}, -100);
    front->sortingLayerName = "Front";
    AddSprite(b, {0, 0, 0}, 5);
    SpriteRenderer* back = AddSprite(c, {0, 0, 0}, 100);
    back->sortingLayerName = "Back";
    AddSprite(d, {0, 0, 3}, 5);    // same layer and order as b, but farther: drawn before it
    AddSprite(e, {0, 0, -5}, -5);  // a lower order of the same layer, however near
    const DrawList& list = Frame();
    std::vector<const Texture2D*> order;
    for (std::size_t i = 1; i < list.Commands().size(); ++i) order.push_back(list.Commands()[i].texture);
    EXPECT_EQ(order, (std::vector<const Texture2D*>{c.get(), e.get(), d.get(), b.get(), a.get()}));
}

TEST_F(FrameRendererTest, ColourFlipAndHiddenSprites) {
    auto tex = Solid(10, 10, {});
    SpriteRenderer* r = AddSprite(tex, {0, 0, 0});
    r->color = {1, 0.5f, 0, 1};
    r->flipX = true;
    // Not drawn: off screen, on a layer the camera does not see, fully transparent, disabled.
    AddSprite(tex, {20, 0, 0});
    AddSprite(tex, {0, 0, 0})->Owner()->SetLayer(3);
    AddSprite(tex, {0, 0, 0})->color.a = 0;
    AddSprite(tex, {0, 0, 0})->SetEnabled(false);
    camera_->cullingMask = ~(1u << 3);
    const DrawList& list = Frame();
    ASSERT_EQ(list.Commands().size(), 2u);
    EXPECT_EQ(list.Commands()[1].indexCount, 6u);
    const DrawVertex* s = Quad(list, 1);
    EXPECT_EQ(s[0].color, (Color32{255, 128, 0, 255}));
    // Mirrored about the pivot: the texture's left edge is on the right.
    EXPECT_FLOAT_EQ(s[0].u, 0);
    EXPECT_FLOAT_EQ(s[0].x, 365);
    EXPECT_FLOAT_EQ(s[1].x, 355);
}

TEST_F(FrameRendererTest, ManySpritesOfFewTexturesBatchIntoFewCommands) {
    std::vector<std::shared_ptr<Texture2D>> textures;
    for (int i = 0; i < 4; ++i) textures.push_back(Solid(8, 8, {}));
    // Orders group sprites of one texture together; creation order mixes them.
    for (int i = 0; i < 400; ++i) {
        const int t = i % 4;
        AddSprite(textures[t], {static_cast<float>(i % 20) * 0.3f - 3, static_cast<float>(i / 20) * 0.3f - 3, 0}, t);
    }
    const DrawList& list = Frame();
    ASSERT_EQ(list.Commands().size(), 5u);  // background + one per texture
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(list.Commands()[i].indexCount, 100u * 6u);
}

TEST_F(FrameRendererTest, ASmallerCameraRectIsClippedAndDrawsOverTheFirst) {
    Camera* inset = AddCamera("inset");
    inset->depth = 1;
    inset->rect = {0, 0, 0.5f, 0.25f};  // bottom-left: x 0..360, y 960..1280 in draw space
    inset->backgroundColor = {0, 0, 1, 1};
    AddSprite(Solid(10, 10, {}), {0, 0, 0});
    const DrawList& list = Frame();
    // main: background + sprite; inset: background (clipped) + sprite, cut by the same clip.
    ASSERT_EQ(list.Commands().size(), 4u);
    const DrawCommand& insetBg = list.Commands()[2];
    EXPECT_TRUE(insetBg.clipped);
    EXPECT_EQ(insetBg.clip, (engine::Rect{0, 960, 360, 320}));
    EXPECT_EQ(Quad(list, 2)[0].color, (Color32{0, 0, 255, 255}));
    EXPECT_TRUE(list.Commands()[3].clipped);
    // The same orthographic size over 320 px: 25 px per unit, centred at (180, 1120).
    const DrawVertex* s = Quad(list, 3);
    EXPECT_FLOAT_EQ((s[0].x + s[2].x) / 2, 180);
    EXPECT_FLOAT_EQ((s[0].y + s[2].y) / 2, 1120);
    EXPECT_FLOAT_EQ(s[2].x - s[0].x, 2.5f);
}

TEST_F(FrameRendererTest, ACameraWithATargetTextureDrawsIntoItsListNotTheScreen) {
    auto target = std::make_shared<engine::RenderTexture>(128, 64);
    Camera* rtCam = AddCamera("rt");
    rtCam->targetTexture = target;
    rtCam->depth = -5;
    rtCam->backgroundColor = Color::Clear();
    AddSprite(Solid(10, 10, {}), {0, 0, 0});
    const DrawList& screen = Frame();
    ASSERT_EQ(renderer_->Targets().size(), 1u);
    EXPECT_EQ(renderer_->Targets()[0], target);
    EXPECT_EQ(target->DrawnFrame(), Eng().FrameCount());
    const DrawList& inTexture = target->Contents();
    ASSERT_EQ(inTexture.Commands().size(), 2u);
    const DrawVertex* bg = Quad(inTexture, 0);
    EXPECT_FLOAT_EQ(bg[2].x, 128);
    EXPECT_FLOAT_EQ(bg[2].y, 64);
    EXPECT_EQ(screen.Commands().size(), 2u);  // the main camera's own background and sprite
    // Next frame without the camera: the texture is not drawn again.
    rtCam->SetEnabled(false);
    Frame();
    EXPECT_TRUE(renderer_->Targets().empty());
}

TEST_F(FrameRendererTest, RenderPassesDrawOverTheWorldAndAFailingPassStopsNoOther) {
    auto overlay = Solid(2, 2, {});
    int ran = 0;
    engine::RenderPasses::Register(
        "test-throws", 1, [](DrawList&, const engine::ScreenInfo&) { throw std::runtime_error("broken overlay"); });
    engine::RenderPasses::Register("test", 2, [&](DrawList& out, const engine::ScreenInfo& screen) {
        ++ran;
        EXPECT_EQ(screen.designWidth, 720);
        const DrawVertex q[4] = {};
        out.AddQuad(overlay.get(), q);
    });
    AddSprite(Solid(10, 10, {}), {0, 0, 0});
    const DrawList& list = Frame();
    engine::RenderPasses::Unregister("test-throws");
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(list.Commands().size(), 3u);
    EXPECT_EQ(list.Commands().back().texture, overlay.get());
    EXPECT_EQ(log_.Count(engine::LogType::Exception, "broken overlay"), 1);
}

// Effects that leave a trace: one adds to the red channel, one doubles the green one.
class AddRed : public engine::Component, public engine::IImageEffect {
public:
    void OnRenderImage(const Texture2D& source, Texture2D& destination) override {
        destination.MutablePixels() = source.Pixels();
        for (Color32& p : destination.MutablePixels()) p.r = static_cast<std::uint8_t>(p.r + 10);
    }
};
class DoubleGreen : public engine::Component, public engine::IImageEffect {
public:
    void OnRenderImage(const Texture2D& source, Texture2D& destination) override {
        destination.MutablePixels() = source.Pixels();
        for (Color32& p : destination.MutablePixels()) p.g = static_cast<std::uint8_t>(p.g * 2);
    }
};

TEST_F(FrameRendererTest, ImageEffectsWorkOnTheCamerasOwnPictureWhenTheBackEndRunsThem) {
    auto green = Solid(100, 100, {0, 20, 0, 255});
    AddSprite(green, {0, 0, 0});
    camera_->Owner()->AddComponent<AddRed>();
    auto* doubling = camera_->Owner()->AddComponent<DoubleGreen>();

    // Headless nothing reads pixels back: the camera draws straight onto the screen.
    const DrawList& straight = Frame();
    EXPECT_TRUE(renderer_->Targets().empty());
    EXPECT_EQ(straight.Commands().back().texture, green.get());
    EXPECT_EQ(renderer_->EffectResult(*camera_), nullptr);

    renderer_->SetRunsImageEffects(true);
    const DrawList& list = Frame();
    // The camera drew into a picture of the target's size; the screen has one quad of the
    // result over the whole design area.
    ASSERT_EQ(renderer_->Targets().size(), 1u);
    const auto picture = renderer_->Targets()[0];
    EXPECT_TRUE(renderer_->IsEffectSource(*picture));
    EXPECT_EQ(picture->Width(), 720);
    EXPECT_EQ(picture->Height(), 1280);
    EXPECT_EQ(picture->Contents().Commands().back().texture, green.get());
    const auto result = renderer_->EffectResult(*camera_);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(list.Commands().size(), 1u);
    EXPECT_EQ(list.Commands()[0].texture, result.get());
    const DrawVertex* q = Quad(list, 0);
    EXPECT_EQ(q[0].x, 0);
    EXPECT_EQ(q[2].x, 720);
    EXPECT_EQ(q[2].y, 1280);

    // What the back-end read back goes through both effects in component order.
    picture->MutablePixels().assign(720u * 1280u, Color32{1, 20, 3, 255});
    const auto revision = result->Revision();
    renderer_->RunImageEffects(*picture);
    EXPECT_EQ(result->GetPixel(5, 5), (Color32{11, 40, 3, 255}));
    EXPECT_GT(result->Revision(), revision);
    // Another texture is not a camera's picture.
    engine::RenderTexture other(4, 4);
    EXPECT_FALSE(renderer_->IsEffectSource(other));
    renderer_->RunImageEffects(other);

    // With one effect left the result is that effect's; the picture is kept while its size holds.
    doubling->SetEnabled(false);
    Frame();
    ASSERT_EQ(renderer_->Targets().size(), 1u);
    EXPECT_EQ(renderer_->Targets()[0], picture);
    renderer_->RunImageEffects(*picture);
    EXPECT_EQ(result->GetPixel(5, 5), (Color32{11, 20, 3, 255}));

    // Without enabled effects the camera draws straight again and its picture is let go.
    camera_->Owner()->GetComponent<AddRed>()->SetEnabled(false);
    const DrawList& plain = Frame();
    EXPECT_TRUE(renderer_->Targets().empty());
    EXPECT_EQ(plain.Commands().back().texture, green.get());
    EXPECT_FALSE(renderer_->IsEffectSource(*picture));
    EXPECT_EQ(renderer_->EffectResult(*camera_), nullptr);
}

TEST_F(FrameRendererTest, ACameraWithATargetTextureAndEffectsShowsTheResultInThatTexture) {
    renderer_->SetRunsImageEffects(true);
    auto target = std::make_shared<engine::RenderTexture>(128, 64);
    Camera* rtCam = AddCamera("rt");
    rtCam->targetTexture = target;
    rtCam->depth = -5;
    rtCam->Owner()->AddComponent<AddRed>();
    AddSprite(Solid(10, 10, {}), {0, 0, 0});
    Frame();
    // Its picture first (its result is ready before the texture is drawn), of the texture's size.
    ASSERT_EQ(renderer_->Targets().size(), 2u);
    const auto picture = renderer_->Targets()[0];
    EXPECT_TRUE(renderer_->IsEffectSource(*picture));
    EXPECT_EQ(picture->Width(), 128);
    EXPECT_EQ(picture->Height(), 64);
    EXPECT_EQ(renderer_->Targets()[1], target);
    const DrawList& inTexture = target->Contents();
    ASSERT_EQ(inTexture.Commands().size(), 1u);
    EXPECT_EQ(inTexture.Commands()[0].texture, renderer_->EffectResult(*rtCam).get());
    EXPECT_FLOAT_EQ(Quad(inTexture, 0)[2].x, 128);
    picture->MutablePixels().assign(128u * 64u, Color32{0, 0, 0, 0});
    renderer_->RunImageEffects(*picture);
    EXPECT_EQ(renderer_->EffectResult(*rtCam)->GetPixel(127, 63), (Color32{10, 0, 0, 0}));
}

}  // namespace
