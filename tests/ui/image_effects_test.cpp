// Image effects: the flowing-light material's values, the shared grey material, and the
// radial blur over a picture's pixels.
#include <memory>
#include <vector>

#include "engine/asset/material.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "ui/image_effects.h"
#include "ui_fixture.h"

namespace {

using engine::Color32;
using engine::Texture2D;

class ImageEffectsTest : public uitest::UiTest {
protected:
    // The loader and the grey material are static and would carry over into the next test. The
    // loader set below also refers to locals of its test, so it must not outlive that test.
    void TearDown() override {
        UIExtend::SetLoader({});
        UIExtend::ResetGrayMat();
        UiTest::TearDown();
    }
};

TEST_F(ImageEffectsTest, FlowLightGetsTheSpritesPlaceInItsAtlasAndTheSettings) {
    auto atlas = std::make_shared<Texture2D>(200, 100, std::vector<Color32>{});
    engine::SpriteDescription d;
    d.rect = engine::Rect{50, 20, 100, 40};  // rows 20..60 from the top: 40..80 from the bottom
    std::string error;
    auto* o = Make("shine", {0, 0, 100, 40});
    o->AddComponent<engine::Image>()->SetSprite(engine::Sprite::Make(atlas, d, error));
    auto* flow = o->AddComponent<SetFlowTexMaterial>();
    // Set before the first frame, after which the material is read; it should arrive there as
    // _MoveSpeed.
    flow->speed = 3;
    Eng().Frame();
    const engine::Material* m = o->GetComponent<engine::Image>()->GetMaterial().get();
    ASSERT_TRUE(m);
    // The first four place the sprite in its 200 by 100 atlas: 50 / 200 = 0.25 and, measured from
    // the bottom, 40 / 100 = 0.4 for the offsets, then 100 / 200 = 0.5 and 40 / 100 = 0.4 for the
    // size.
    const struct {
        const char* name;
        float want;
    } floats[] = {{"_XOffset", 0.25f},   {"_YOffset", 0.4f}, {"_WidthRate", 0.5f},
                  {"_HeightRate", 0.4f}, {"_MoveSpeed", 3},  {"_AmScale", 0.05f},
                  {"_Width", 1},         {"_ClipSoftX", 10}, {"_ClipSoftY", 10}};
    // None of the wanted values is the -1 passed along, so it cannot be mistaken for a match.
    for (const auto& f : floats) EXPECT_FLOAT_EQ(m->GetFloat(f.name, -1), f.want) << f.name;
    EXPECT_EQ(m->GetVector("_Tiling"), (engine::Material::Vector4{1, 1, 0, 0}));

    // A raw image keeps the whole-texture rates.
    auto* raw = Make("raw", {0, 0, 10, 10})->AddComponent<engine::RawImage>();
    raw->Owner()->AddComponent<SetFlowTexMaterial>();
    Eng().Frame();
    // With no sprite to locate, the rate stays 1 and the offset 0, which covers the full texture.
    EXPECT_FLOAT_EQ(raw->GetMaterial()->GetFloat("_WidthRate"), 1);
    EXPECT_FLOAT_EQ(raw->GetMaterial()->GetFloat("_XOffset", -1), 0);
}

TEST_F(ImageEffectsTest, TheGreyMaterialLoadsOnceAndIsShared) {
    std::vector<std::string> loads;
    std::vector<std::function<void(std::shared_ptr<engine::Material>)>> pending;
    // The loader only stores the callbacks, so both grey requests below are still waiting when the
    // material arrives, as with a slow load.
    UIExtend::SetLoader([&](const std::string& path, const std::string&, auto done) {
        loads.push_back(path);
        pending.push_back(done);
    });
    auto* a = Make("a", {0, 0, 10, 10})->AddComponent<engine::Image>();
    auto* b = Make("b", {0, 0, 10, 10})->AddComponent<engine::RawImage>();
    UIExtend::SetGray(a, false, "");
    EXPECT_TRUE(loads.empty());  // un-greying before any grey request loads nothing
    // A path of nothing but spaces counts as no path and falls back to the default one.
    UIExtend::SetGray(a, true, "  ");
    UIExtend::SetGray(b, true, "ui/mats");
    // The second request loads as well, because the first has not finished and there is no
    // material to share yet.
    EXPECT_EQ(loads, (std::vector<std::string>{UIExtend::kDefaultPath, "ui/mats"}));
    auto grey = std::make_shared<engine::Material>("UI/Gray");
    // Each callback sets the material on the image that asked for it, so both end up with the same
    // object.
    for (auto& done : pending) done(grey);
    EXPECT_EQ(a->GetMaterial(), grey);
    EXPECT_EQ(b->GetMaterial(), grey);
    UIExtend::SetGray(a, false, "");
    EXPECT_EQ(a->GetMaterial(), nullptr);
    // Now the material is at hand and is set within the call; the number of loads stays at two.
    UIExtend::SetGray(a, true, "");
    EXPECT_EQ(a->GetMaterial(), grey);
    EXPECT_EQ(loads.size(), 2u);
}

// Makes a picture whose rows are all alike, with even columns black and odd ones white. Any
// blending across columns gives a grey, which is easy to tell from both.
std::shared_ptr<Texture2D> Picture(int w, int h) {
    std::vector<Color32> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Black and white stripes a pixel wide.
            px[static_cast<std::size_t>(y * w + x)] = x % 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255};
        }
    }
    return std::make_shared<Texture2D>(w, h, std::move(px));
}

TEST_F(ImageEffectsTest, RadialBlurSoftensTheEdgesAndPassesThePictureWithoutAShader) {
    auto source = Picture(64, 64);
    Texture2D out(64, 64, std::vector<Color32>(64 * 64));
    auto* blur = engine::SceneObject::Create("camera")->AddComponent<RadialBlurEffect>();
    blur->blurFactor = 0.05f;
    blur->DoBlur(*source, out);
    // The middle stays sharp; a corner is a blend of the stripes.
    const auto at = [&](int x, int y) { return out.Pixels()[static_cast<std::size_t>(y * 64 + x)]; };
    // The default centre is the middle of the picture, where the blur has no distance to spread
    // over, so the pixel is unchanged.
    EXPECT_EQ(at(32, 32), source->Pixels()[32 * 64 + 32]);
    // Pixel (1, 1) is white in the source, so the upper bound shows that black neighbours were
    // mixed in, and the lower one that it did not just turn black.
    EXPECT_GT(at(1, 1).r, 40);
    EXPECT_LT(at(1, 1).r, 215);

    // The centre counts up from the bottom: at (0.5, 0.9), over stripes across the picture, the
    // top middle stays sharp and the bottom middle is blurred.
    std::vector<Color32> rows(64 * 64);
    // Here i / 64 is the row, so the stripes run across. Below the centre the blur moves up and
    // down within a column, where upright stripes would show no change.
    for (int i = 0; i < 64 * 64; ++i)
        rows[static_cast<std::size_t>(i)] = (i / 64) % 2 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255};
    const Texture2D across(64, 64, rows);
    // A height of 0.9 from the bottom is 0.1 from the top, and 0.1 * 64 = 6.4 falls in row 6. Row
    // 60 is black in the source, so its grey can only come from blurring.
    blur->blurCenter = {0.5f, 0.9f};
    blur->DoBlur(across, out);
    EXPECT_EQ(at(32, 6), rows[6 * 64 + 32]);
    EXPECT_GT(at(32, 60).r, 40);
    EXPECT_LT(at(32, 60).r, 215);

    auto* none = engine::SceneObject::Create("camera")->AddComponent<RadialBlurEffect>();
    none->shader = "Missing/Shader";
    // Starts out in a single colour, so it can equal the striped source only if DoBlur copied the
    // picture into it.
    Texture2D copy(64, 64, std::vector<Color32>(64 * 64));
    none->DoBlur(*source, copy);
    EXPECT_EQ(copy.Pixels(), source->Pixels());
    EXPECT_EQ(none->GetMaterial(), nullptr);
}

}  // namespace
