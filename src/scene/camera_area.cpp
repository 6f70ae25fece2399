/*
 * Geometry, tap picking and Lua lookup for the scene cameras, kept as free functions without state
 * of their own. The picking pair sets and clears the camera held by Gestures, so a controller
 * calls PickWith when enabled and ReleasePick when disabled.
 */
#include "scene/camera_area.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gestures/gestures.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "lua/lua_mgr.h"

namespace scene_camera {

using engine::Vector3;

bool IsInRectArea(const std::vector<Vector3>& rect, Vector3 p) {
    if (rect.size() != 4) return false;
    const Vector3 &a = rect[0], &b = rect[1], &c = rect[2], &d = rect[3];
    // In the unit square, the point (0.5, 0.5) gives cross products of 0.5 and -0.5 for the first
    // pair, whose negative dot product means between. The point (0.5, 2) gives 2 and 1, so it is
    // outside.
    const auto side = [](Vector3 from, Vector3 to, Vector3 point) { return Vector3::Cross(from - to, point - to); };
    // (A-B)x(p-B) . (C-D)x(p-D) < 0 and (C-A)x(p-A) . (D-B)x(p-B) < 0: p lies between each pair
    // of opposite sides.
    return Vector3::Dot(side(a, b, p), side(c, d, p)) < 0 && Vector3::Dot(side(c, a, p), side(d, b, p)) < 0;
}

Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

bool IsZero(Vector3 v) { return v == Vector3{0, 0, 0}; }

namespace {
engine::Camera* CameraOn(engine::Transform* t) { return t ? t->Owner()->GetComponent<engine::Camera>() : nullptr; }
}  // namespace

void PickWith(engine::Transform* cameraTran) {
    if (engine::Camera* c = CameraOn(cameraTran)) engine::Gestures::SetPickCamera(c);
}

void ReleasePick(engine::Transform* cameraTran) {
    engine::Camera* c = CameraOn(cameraTran);
    // The check keeps a camera being disabled from clearing another that has taken over picking
    // since.
    if (c && engine::Gestures::PickCamera() == c) engine::Gestures::SetPickCamera(nullptr);
}

LuaMgr* Host(const std::string& what) {
    const auto found = engine::FindObjectsOfType<LuaMgr>();
    if (found.empty()) {
        engine::Log::Warning("no Lua host: " + what + " not called");
        return nullptr;
    }
    return found.front();
}

}  // namespace scene_camera
