/*
 * Tracks enabled cameras and converts points between world, camera, viewport and screen space.
 * World points go through ToCameraSpace, CameraToViewport and then the pixel rect; the
 * screen-to-world direction undoes those steps in reverse order. Viewport coordinates run from 0
 * to 1 across the camera's rect, and z carries the depth along the camera's axis through each
 * step.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/quaternion.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

// Enabled cameras in the order they were enabled; sorted by depth when asked.
std::vector<Camera*>& CameraList() {
    // Created on first use, so it exists whenever a camera is enabled. It holds bare pointers: a
    // camera must be removed before it is destroyed.
    static std::vector<Camera*> cameras;
    return cameras;
}

// Dividing by 360 halves the angle and converts it to radians at once: 90 degrees gives tan(45°) =
// 1. The clamp keeps the result finite and above zero, since callers divide by it.
float HalfTan(float fovDegrees) {
    const float clamped = std::clamp(fovDegrees, 0.01f, 179.f);
    return std::tan(clamped * std::numbers::pi_v<float> / 360.f);
}

}  // namespace

void Camera::OnEnable() { CameraList().push_back(this); }

void Camera::OnDisable() { std::erase(CameraList(), this); }

std::vector<IImageEffect*> Camera::ImageEffects() const {
    std::vector<IImageEffect*> out;
    if (!Owner()) return out;
    for (Component* c : Owner()->GetComponents<Component>()) {
        if (!c->IsActiveAndEnabled()) continue;
        // Effects are found by interface, through a cast across from Component, and keep the order
        // GetComponents returns.
        if (auto* effect = dynamic_cast<IImageEffect*>(c)) out.push_back(effect);
    }
    return out;
}

// With several tagged cameras, the one with the lowest depth wins, as AllCameras sorts ascending.
Camera* Camera::Main() {
    for (Camera* c : AllCameras())
        if (c->Owner() && c->Owner()->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
    // Sorting a copy leaves the enable order intact and lets callers enable or disable cameras
    // while they iterate.
    std::vector<Camera*> out = CameraList();
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->InstanceId() < b->InstanceId();
    });
    return out;
}

int Camera::PixelWidth() const { return targetTexture ? targetTexture->Width() : Screen::Width(); }
int Camera::PixelHeight() const { return targetTexture ? targetTexture->Height() : Screen::Height(); }

Rect Camera::PixelRect() const {
    // The rect is clipped to the target: a camera cannot draw outside what it draws on.
    const float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
    // Clips the far edge, not the width: x -0.25 with width 0.5 leaves 0 to 0.25, or 200 of 800
    // pixels.
    const float x1 = std::clamp(rect.x + rect.width, 0.f, 1.f), y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    const auto w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    return {x0 * w, y0 * h, std::max(0.f, x1 - x0) * w, std::max(0.f, y1 - y0) * h};
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1.f;
}

Vector3 Camera::ToCameraSpace(Vector3 world) const {
    const Transform* t = GetTransform();
    if (!t) return world;
    // Undoes position, then rotation; the transform's scale plays no part.
    return t->Rotation().Inverse() * (world - t->Position());
}

Vector3 Camera::FromCameraSpace(Vector3 local) const {
    const Transform* t = GetTransform();
    if (!t) return local;
    return t->Position() + t->Rotation() * local;
}

// With a 90 degree field of view and aspect 1, the point (1, 0, 2) lands at x = 0.5 + 1 / 4 =
// 0.75.
Vector3 Camera::CameraToViewport(Vector3 c) const {
    const float aspect = Aspect();
    if (orthographic) {
        // A zero size would divide by zero.
        const float size = orthographicSize != 0 ? orthographicSize : 1e-4f;
        return {0.5f + c.x / (2 * size * aspect), 0.5f + c.y / (2 * size), c.z};
    }
    const float ht = HalfTan(fieldOfView);
    // A point on the camera's plane has no projection; keep it far off to the side.
    const float z = std::fabs(c.z) > 1e-6f ? c.z : 1e-6f;
    return {0.5f + c.x / (2 * ht * aspect * z), 0.5f + c.y / (2 * ht * z), c.z};
}

// Inverse of CameraToViewport: v.z must be the depth wanted, and in perspective a depth of 0 gives
// the camera's own position.
Vector3 Camera::ViewportToCamera(Vector3 v) const {
    const float aspect = Aspect();
    if (orthographic) return {(v.x - 0.5f) * 2 * orthographicSize * aspect, (v.y - 0.5f) * 2 * orthographicSize, v.z};
    const float ht = HalfTan(fieldOfView);
    return {(v.x - 0.5f) * 2 * ht * aspect * v.z, (v.y - 0.5f) * 2 * ht * v.z, v.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const { return CameraToViewport(ToCameraSpace(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const { return FromCameraSpace(ViewportToCamera(viewport)); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = WorldToViewportPoint(world);
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Rect r = PixelRect();
    // An empty rect maps to viewport 0 instead of dividing by zero. With a rect starting at 400
    // and 400 wide, screen x 600 gives 0.5.
    const Vector3 v{r.width > 0 ? (screen.x - r.x) / r.width : 0.f, r.height > 0 ? (screen.y - r.y) / r.height : 0.f,
                    screen.z};
    return ViewportToWorldPoint(v);
}

}  // namespace engine
