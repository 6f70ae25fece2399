/*
 * Checks how cameras map world positions to pixels and back, which area they draw to, how they are
 * picked and ordered, and how the design area fits a window. The expected pixels rest on a 720 x
 * 1280 design screen. Cameras stand at z = -10 and look along +z, and a screen point carries its
 * distance from the camera in z, which the way back to the world needs.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "support/engine_fixture.h"

namespace {

using engine::Camera;
using engine::Rect;
using engine::SceneObject;
using engine::Vector3;

class CameraTest : public testsupport::EngineTest {
protected:
    // The screen settings are static and outlive a test, so they are put back before each one.
    void SetUp() override { engine::Screen::Reset(); }
    Camera* MakeCamera(const char* name = "Camera", Vector3 at = {0, 0, -10}) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform()->SetLocalPosition(at);
        return o->AddComponent<Camera>();
    }
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Half the design height (640 px) is orthographicSize 6.4 units: 100 pixels per unit.
TEST_F(CameraTest, OrthographicScreenPointsAreTargetPixelsFromTheBottomLeft) {
    Camera* cam = MakeCamera("Main", {1, 2, -10});
    cam->orthographicSize = 6.4f;
    // Worked through for the second and third case: x = 360 + (2 - 1) * 100 = 460, and y = 640 +
    // (-4.4 - 2) * 100 = 0 with depth 5 - (-10) = 15. Each case is checked in both directions.
    struct Case {
        Vector3 world;
        Vector3 screen;
    } cases[] = {
        {{1, 2, 0}, {360, 640, 10}},       // the camera's own axis: the centre
        {{2, 2, 0}, {460, 640, 10}},       // one unit right
        {{1, -4.4f, 5}, {360, 0, 15}},     // the bottom edge, farther away
        {{-2.6f, 8.4f, 0}, {0, 1280, 10}}  // the top-left corner
    };
    for (const Case& c : cases) {
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
    }
}

TEST_F(CameraTest, PerspectiveProjectsByDistanceAndComesBackOnTheSameRay) {
    Camera* cam = MakeCamera();
    cam->orthographic = false;
    cam->fieldOfView = 90;  // half-height seen = the distance
    // 10 in front: the view is 20 units high, so y = 10 is the top edge.
    ExpectNear(cam->WorldToScreenPoint({0, 10, 0}), {360, 1280, 10});
    // 20 in front the same point is halfway up from the centre.
    ExpectNear(cam->WorldToScreenPoint({0, 10, 10}), {360, 960, 20});
    // At distance 35 the half-height seen is 35 units, so this pixel lies near (7.66, -18.59, 25)
    // in the world. Projecting it again must give the same pixel and distance.
    const Vector3 back = cam->ScreenToWorldPoint({500, 300, 35});
    ExpectNear(cam->WorldToScreenPoint(back), {500, 300, 35});
}

TEST_F(CameraTest, ViewportRectAndRenderTextureDecideTheTarget) {
    Camera* cam = MakeCamera();
    cam->rect = {0.5f, 0, 0.5f, 0.5f};  // bottom-right quarter
    // The rect is in fractions of the target: 0.5 * 720 = 360 and 0.5 * 1280 = 640. Below, the
    // viewport point is relative to this rect, while the screen point counts from the target's
    // corner: 360 + 180 = 540.
    EXPECT_EQ(cam->PixelRect(), (Rect{360, 0, 360, 640}));
    EXPECT_FLOAT_EQ(cam->Aspect(), 360.f / 640.f);
    ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {540, 320, 10});

    // A rect reaching out of the target is cut to it.
    cam->rect = {-0.5f, 0.5f, 1, 1};
    // Across, -0.5 to 0.5 is cut to 0 to 0.5, giving 360 px; upwards, 0.5 to 1.5 is cut to 0.5 to
    // 1, giving 640 px from y = 640.
    EXPECT_EQ(cam->PixelRect(), (Rect{0, 640, 360, 640}));

    cam->rect = {0, 0, 1, 1};
    cam->targetTexture = std::make_shared<engine::RenderTexture>(256, 128);
    EXPECT_EQ(cam->PixelWidth(), 256);
    EXPECT_EQ(cam->PixelHeight(), 128);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {128, 64, 10});
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCameraAndOrderFollowsDepth) {
    Camera* low = MakeCamera("low");
    Camera* main = MakeCamera("main");
    Camera* high = MakeCamera("high");
    main->Owner()->SetTag("MainCamera");
    low->depth = -1;
    main->depth = 5;
    high->depth = 2;
    EXPECT_EQ(Camera::Main(), main);
    // Ascending depth -1, 2, 5, which differs from the order of creation.
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{low, high, main}));
    main->SetEnabled(false);
    // No other enabled camera steps in for the tagged one.
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{low, high}));
    high->Owner()->SetActive(false);
    EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{low}));
}

TEST_F(CameraTest, CullingMaskSeesLayersByBit) {
    Camera* cam = MakeCamera();
    cam->cullingMask = (1u << 0) | (1u << 5);
    EXPECT_TRUE(cam->Sees(0));
    EXPECT_TRUE(cam->Sees(5));
    EXPECT_FALSE(cam->Sees(4));
    // Layers outside 0 to 31 have no bit, and shifting a 32-bit value by -1 or 32 is undefined in
    // C++, so they must simply count as unseen.
    EXPECT_FALSE(cam->Sees(-1));
    EXPECT_FALSE(cam->Sees(32));
}

TEST(ScreenTest, DesignAreaIsLetterboxedIntoTheWindow) {
    // The smaller of the two scales wins. For 600 x 600 that is 600 / 1280 = 0.46875, so the width
    // is 720 * 0.46875 = 337.5 and each side bar is (600 - 337.5) / 2 = 131.25.
    struct Case {
        int w, h;
        Rect viewport;
    } cases[] = {
        {720, 1280, {0, 0, 720, 1280}},
        {600, 600, {131.25f, 0, 337.5f, 600}},  // bars left and right
        {360, 1280, {0, 320, 360, 640}},        // bars above and below
    };
    for (const Case& c : cases) {
        engine::ScreenInfo info;
        info.windowWidth = c.w;
        info.windowHeight = c.h;
        EXPECT_EQ(info.Viewport(), c.viewport) << c.w << "x" << c.h;
    }
    engine::ScreenInfo info;
    info.windowWidth = 600;
    info.windowHeight = 600;
    // Window y grows downwards and screen y upwards, so the window's bottom edge at 600 becomes 0.
    const engine::Vector2 p = info.WindowToScreenPoint({131.25f, 600});  // bottom-left of the design area
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
    // Points on a bar are not clamped: (10 - 131.25) / 0.46875 is about -259.
    EXPECT_LT(info.WindowToScreenPoint({10, 300}).x, 0);  // on a bar

    engine::Screen::Reset();
    // A width of zero is not taken over, so the width stays at the 720 that Reset restored.
    engine::Screen::SetDesignResolution(0, 100);  // refused
    EXPECT_EQ(engine::Screen::Width(), 720);
}

}  // namespace
