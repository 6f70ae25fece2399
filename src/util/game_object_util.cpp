/*
 * Implements scene-tree helpers that work directly on engine objects, plus a conversion from world
 * points to reference-screen points. The conversion divides by a scale factor that is computed on
 * first use and cached for the whole process. That cache is the only state here; Reset empties it
 * and is also handed to a ProcessReset object during static initialisation.
 */
#include "util/game_object_util.h"

#include <algorithm>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/scroll_rect.h"

namespace {

std::optional<float> gScaleMin;

const engine::ProcessReset kGameObjectUtilReset{&GameObjectUtil::Reset};

}  // namespace

// The smaller ratio wins, so the whole reference area fits the screen: 1080 x 2400 gives min(1.5,
// 1.875) = 1.5. A later change of screen size has no effect until Reset has run.
float GameObjectUtil::scaleMin() {
    if (!gScaleMin) {
        gScaleMin = std::min(static_cast<float>(engine::Screen::Width()) / 720.0f,
                             static_cast<float>(engine::Screen::Height()) / 1280.0f);
    }
    return *gScaleMin;
}

void GameObjectUtil::Reset() { gScaleMin.reset(); }

std::vector<engine::SceneObject*> GameObjectUtil::GetChilds(engine::SceneObject* root) {
    std::vector<engine::SceneObject*> out;
    if (!root) return out;
    for (std::size_t i = 0; i < root->ChildCount(); ++i) out.push_back(root->Child(i));
    return out;
}

void GameObjectUtil::RemoveAllChildren(engine::SceneObject* go) {
    if (!go) return;
    // Counting down keeps the remaining indices valid while the child list shrinks; counting up
    // would skip every second child.
    for (std::size_t i = go->ChildCount(); i-- > 0;) engine::DestroyImmediate(go->Child(i));
}

engine::SceneObject* GameObjectUtil::AddChildToParent(engine::SceneObject* parent, engine::SceneObject* child,
                                                      const std::optional<std::string>& childName) {
    engine::Transform* t = child->GetTransform();
    // Read before the reparenting and written back last, so the local rotation survives whatever
    // SetParent does to it. Both parent and child must be non-null.
    const engine::Vector3 angles = t->LocalEulerAngles();
    t->SetParent(parent->GetTransform(), false);
    t->SetLocalScale({1, 1, 1});
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalEulerAngles(angles);
    if (childName) child->SetName(*childName);
    child->SetLayer(parent->Layer());
    return child;
}

std::string GameObjectUtil::GetFullPath(engine::Transform* tr) {
    std::string path;
    // Climbs to the root and puts each name in front: "/C", then "/B/C", then "/A/B/C". A null
    // start gives an empty text.
    for (engine::Transform* t = tr; t; t = t->Parent()) path = "/" + t->Owner()->Name() + path;
    return path;
}

void GameObjectUtil::SetLayerRecursive(engine::Transform* tr, int layer) {
    if (!tr) return;
    tr->Owner()->Walk([layer](engine::SceneObject* o) { o->SetLayer(layer); });
}

engine::Transform* GameObjectUtil::FindChild(engine::Transform* parent, std::string_view childName) {
    if (!parent) return nullptr;
    engine::Transform* found = nullptr;
    parent->Owner()->Walk([&](engine::SceneObject* o) {
        // The walk is not stopped by a match, so the test on found is what keeps the first one
        // from being overwritten by later objects of the same name.
        if (!found && o->Name() == childName) found = o->GetTransform();
    });
    return found;
}

engine::Vector2 GameObjectUtil::WorldToScenePoint(engine::Vector3 vecWorld) {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return {0, 0};
    const engine::Vector3 p = camera->WorldToScreenPoint(vecWorld);
    const float s = scaleMin();
    // With a scale of 1.5, a screen x of 540 becomes 360.
    return {p.x / s, p.y / s};
}

void GameObjectUtil::ReSetScrollView(engine::SceneObject* parent, int direction) {
    if (!parent || (direction != 1 && direction != 2)) return;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        for (engine::ScrollRect* view : parent->Child(i)->GetComponentsInChildren<engine::ScrollRect>(true)) {
            if (direction == 1) {
                view->SetVerticalNormalizedPosition(1);
            } else {
                view->SetHorizontalNormalizedPosition(1);
            }
        }
    }
}
