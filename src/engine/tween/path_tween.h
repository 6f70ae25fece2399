#pragma once
// Path tweens: an object moved along a curve through waypoints.
//   TweenPath     a component holding waypoints laid out in a scene (world positions), for
//                 components that read them and start the move themselves
//   DOLocalPath   moves a transform's local position from where it is through `points`
//                 (local) over `duration`: a Catmull-Rom curve, at an even speed along it
//                 (each span measured in `resolution` steps); with lookAhead > 0 it turns
//                 about z so that its x axis points at the curve `lookAhead` of the way on
//                 (2D, seen from the top).

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace engine {

class Transform;
class Tween;

class TweenPath : public Component {
public:
    std::vector<Vector3> wayPoints;
};

enum class PathType { Linear = 0, CatmullRom = 1 };

struct PathOptions {
    PathType type = PathType::CatmullRom;
    int resolution = 10;
    float lookAhead = 0;  // 0: keep the rotation
};

// The point `t` (0..1) of the way along the curve through `points`, by length.
class PathCurve {
public:
    PathCurve(std::vector<Vector3> points, PathType type, int resolution);
    Vector3 At(float t) const;
    float Length() const { return length_; }

private:
    Vector3 Raw(int span, float u) const;
    std::vector<Vector3> points_;
    PathType type_;
    std::vector<float> lengths_;  // cumulative length at each sample
    int perSpan_;
    float length_ = 0;
};

std::shared_ptr<Tween> DOLocalPath(Transform* transform, std::vector<Vector3> points, float duration,
                                   const PathOptions& options = {});

}  // namespace engine
