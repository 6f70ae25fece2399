/*
 * Turns the waypoints of a laid-out path into a local-space tween that moves the object; both
 * components start it through Fly.
 */
#include "ui/path_fly.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/path_tween.h"
#include "engine/tween/tween.h"

void PathFly::Fly(float duration) {
    auto* path = GetComponent<engine::TweenPath>();
    if (!path) return;
    std::vector<engine::Vector3> local;
    const engine::Transform* parent = GetTransform()->Parent();
    // Without a parent, local space is world space, so the point is kept as it is.
    for (const engine::Vector3& w : path->wayPoints) local.push_back(parent ? parent->InverseTransformPoint(w) : w);
    // Has to follow the copying of the waypoints, since path must not be used from here on.
    engine::DestroyImmediate(path);
    engine::PathOptions options;
    options.type = engine::PathType::CatmullRom;
    options.resolution = 10;
    options.lookAhead = 0.01f;
    tween = engine::DOLocalPath(GetTransform(), std::move(local), duration, options);
}

void SwordFly::Start() {
    if (engine::Transform* child = GetTransform()->GetChild(0)) child->SetLocalPosition({0, 0, 0});
    Fly(2);
}
