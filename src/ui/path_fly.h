#pragma once
// GuideFly and SwordFly: when started, move their object once along the TweenPath laid out on
// it (its waypoints taken into the parent's space, the path component removed at once): a
// Catmull-Rom curve, turned along its way, in 10 s (GuideFly) or 2 s (SwordFly, which first
// puts its first child at its own origin).

#include <memory>

#include "engine/core/component.h"

namespace engine {
class Tween;
}

class PathFly : public engine::Component {
public:
    std::shared_ptr<engine::Tween> tween;

protected:
    void Fly(float duration);
};

class GuideFly : public PathFly {
public:
    void Start() override { Fly(10); }
};

class SwordFly : public PathFly {
public:
    void Start() override;
};
