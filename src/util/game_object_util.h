#pragma once
// GameObjectUtil: scene-tree helpers for the scripts: children, full paths, layers, adding a
// child in place, a search through every descendant, screen points in the 720 x 1280
// reference screen, and scroll views sent back to their start.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"

class GameObjectUtil {
public:
    static inline const std::string DIR_SEP = "/";

    // min(screen width / 720, screen height / 1280), taken once at first use.
    static float scaleMin();

    static std::vector<engine::SceneObject*> GetChilds(engine::SceneObject* root);
    // Destroys every child at once, the last first.
    static void RemoveAllChildren(engine::SceneObject* go);
    // `child` below `parent` at the local origin with scale 1 and its own local rotation,
    // renamed unless `childName` is none, on the parent's layer (itself only).
    static engine::SceneObject* AddChildToParent(engine::SceneObject* parent, engine::SceneObject* child,
                                                 const std::optional<std::string>& childName);
    // "/A/B/C" for C below B below the root A.
    static std::string GetFullPath(engine::Transform* tr);
    static void SetLayerRecursive(engine::Transform* tr, int layer);
    // `parent` itself or the first of its descendants, inactive ones included, depth-first,
    // named `childName`.
    static engine::Transform* FindChild(engine::Transform* parent, std::string_view childName);
    static engine::Transform* FindName(engine::Transform* parent, std::string_view childName) {
        return FindChild(parent, childName);
    }
    static engine::Vector2 WorldToScenePoint(engine::Vector3 vecWorld);
    // Every scroll view below `parent` (not on `parent` itself), inactive ones included, moved
    // to its top (direction 1: vertical position 1) or to its right end (direction 2:
    // horizontal position 1); other directions do nothing.
    static void ReSetScrollView(engine::SceneObject* parent, int direction);

    static void Reset();
};
