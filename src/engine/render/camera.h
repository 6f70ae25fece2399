#pragma once
// Camera: sees the scene from its object's place and turns world positions into screen points
// of its target (the screen at design resolution, or a render texture) and back.
//
// The camera looks along its own +z axis with +y up. Orthographic: `orthographicSize` is half
// the height seen, in world units. Perspective: `fieldOfView` is the vertical angle in degrees.
// `rect` is the part of the target the camera draws into, as fractions of it (x, y from the
// bottom-left corner). Cameras draw in the order of their `depth`, lowest first, each onto what
// the earlier ones drew; `cullingMask` says which object layers (bit 1 << layer) it sees.
//
// Screen points are target pixels from the bottom-left corner, z = the distance in front of the
// camera along its view axis. Viewport points are the same as fractions of the camera's rect.

#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

class RenderTexture;
struct IImageEffect;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 5;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    unsigned cullingMask = ~0u;
    Rect rect{0, 0, 1, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    std::shared_ptr<RenderTexture> targetTexture;

    // The enabled camera tagged "MainCamera" (the first found), else null.
    static Camera* Main();
    // Every enabled camera, in drawing order (depth, then creation).
    static std::vector<Camera*> AllCameras();

    // Target size in pixels: the render texture's, else the design resolution.
    int PixelWidth() const;
    int PixelHeight() const;
    // The camera's rect in target pixels (bottom-left origin).
    Rect PixelRect() const;
    float Aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    // The enabled image effects on the camera's object, in component order (image_effect.h).
    std::vector<IImageEffect*> ImageEffects() const;

    // Whether an object on `layer` is drawn by this camera.
    bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0; }

    void OnEnable() override;
    void OnDisable() override;

private:
    // Camera space (x right, y up, z forward) and back.
    Vector3 ToCameraSpace(Vector3 world) const;
    Vector3 FromCameraSpace(Vector3 local) const;
    // Camera space to viewport fractions (z kept), and back.
    Vector3 CameraToViewport(Vector3 c) const;
    Vector3 ViewportToCamera(Vector3 v) const;
};

}  // namespace engine
