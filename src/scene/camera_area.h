#pragma once
// The area tests and helpers the scene camera controllers share.
//
// IsInRectArea(rect, p): whether p lies inside the four-cornered area rect[0..3], listed so that
// rect[0]->rect[1] and rect[2]->rect[3] run the same way along two opposite sides and
// rect[0]->rect[2], rect[1]->rect[3] along the other two (the unit square of the x-z plane is
// (0,0), (1,0), (0,1), (1,1)). A point on a side is outside; anything but 4 corners is never
// inside.

#include <string>
#include <vector>

#include "engine/core/vector.h"

namespace engine {
class Transform;
}  // namespace engine

class LuaMgr;

namespace scene_camera {

bool IsInRectArea(const std::vector<engine::Vector3>& rect, engine::Vector3 pos);

// Linear interpolation with the fraction clamped to 0..1.
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t);

bool IsZero(engine::Vector3 v);

// Taps are picked through the camera on `cameraTran`'s object, when it carries one (a scene
// placed after the fallback main camera still picks what it shows); Release gives picking back
// to the main camera if this camera still has it.
void PickWith(engine::Transform* cameraTran);
void ReleasePick(engine::Transform* cameraTran);

// The running Lua host (never started here), or null with a logged warning naming the call.
LuaMgr* Host(const std::string& what);

}  // namespace scene_camera
