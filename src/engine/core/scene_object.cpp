/*
 * Builds the object tree and answers look-ups in it. A new object is first linked to its owner
 * (parent or scene), then given its Transform, and only then does the engine work out whether it
 * is active. Attach is the path by which components enter the list, keeping the parallel tag list
 * and the version in step. The static searches go through the engine's objects and keep the first
 * match, while FindChild descends from one node.
 */
#include "engine/core/scene_object.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

namespace engine {

SceneObject::SceneObject(std::string name, Scene* scene) : scene_(scene), name_(std::move(name)) {}

// Marked dead before anything is released, so code that still reaches this object during the
// teardown sees Alive() as false. Children go before this object's own components.
SceneObject::~SceneObject() {
    MarkDead();
    memo_.reset();
    // Children and components go with their owner; their lifecycle hooks ran before.
    children_.clear();
    components_.clear();
    componentTags_.clear();
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    Engine& engine = Engine::Get();
    // A dead parent counts as none: the object becomes a root of the active scene, which must
    // exist in that case.
    if (parent && !parent->Alive()) parent = nullptr;
    Scene* scene = parent ? parent->scene_ : engine.ActiveScene();
    std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name), scene));
    SceneObject* raw = owned.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(owned));
    } else {
        scene->roots_.push_back(std::move(owned));
    }
    auto transform = std::make_unique<Transform>();
    raw->transform_ = transform.get();
    raw->Attach(std::move(transform));
    // Comes last because activeInHierarchy_ starts false and the refresh needs the parent link and
    // the Transform in place.
    engine.RefreshActive(raw);
    return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    // Tag i must describe component i, so both lists grow together. The version goes up before the
    // engine is told, so a memo built earlier already counts as stale.
    componentTags_.push_back(c->TypeTag());
    ++componentsVersion_;
    Engine::Get().OnComponentAttached(c);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Engine::Get().RefreshActive(this);
}

// Walks one path part per turn: "a/b" looks for "a" here, then for "b" below it. The first live
// child of a name is taken without going back, so a second "a" that holds the "b" is not tried.
// Inactive children are found too. An empty path leaves the node at this object and gives null.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* node = this;
    while (!path.empty() && node) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& child : node->children_) {
            if (child->Alive() && child->name_ == part) {
                next = child.get();
                break;
            }
        }
        node = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return node == this ? nullptr : const_cast<SceneObject*>(node);
}

bool SceneObject::SendMessage(std::string_view method, std::string_view argument) {
    // Every component that has the method gets it, in component order: two script components
    // on one object both hear OnSpawn. The receivers are fixed before the first is called, so a
    // handler adding or destroying components neither adds receivers nor skips one.
    std::vector<Ref<Component>> receivers;
    receivers.reserve(components_.size());
    for (const auto& c : components_) receivers.emplace_back(c.get());
    bool handled = false;
    for (const Ref<Component>& r : receivers) {
        Component* c = r.Get();
        if (c && c->Alive() && c->HandleMessage(method, argument)) handled = true;
    }
    return handled;
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    const bool isPath = nameOrPath.find('/') != std::string_view::npos;
    std::string_view rootName = nameOrPath;
    std::string_view rest;
    if (isPath) {
        // A leading slash only marks the name as a path: "/Root/a" and "Root/a" both give root
        // "Root" and rest "a", while "/Root" gives an empty rest and so the root itself. Without
        // any slash the name may match at any depth.
        if (!rootName.empty() && rootName.front() == '/') rootName.remove_prefix(1);
        const auto slash = rootName.find('/');
        rest = slash == std::string_view::npos ? std::string_view{} : rootName.substr(slash + 1);
        rootName = rootName.substr(0, slash);
    }
    SceneObject* found = nullptr;
    Engine::Get().ForEachObject([&](SceneObject* o) {
        // The walk can't be stopped early, so once something is found the remaining visits return
        // at once and the first match stays.
        if (found || !o->activeInHierarchy_ || o->DestroyPending()) return;
        if (isPath) {
            if (o->parent_ || o->name_ != rootName) return;
            SceneObject* target = rest.empty() ? o : o->FindChild(rest);
            // If this root lacks the path or its target is inactive, found stays null and a later
            // root of the same name gets its turn.
            if (target && target->activeInHierarchy_) found = target;
        } else if (o->name_ == nameOrPath) {
            found = o;
        }
    });
    return found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    SceneObject* found = nullptr;
    Engine::Get().ForEachObject([&](SceneObject* o) {
        if (!found && o->activeInHierarchy_ && !o->DestroyPending() && o->tag_ == tag) found = o;
    });
    return found;
}

}  // namespace engine
