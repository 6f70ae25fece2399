#pragma once
// SceneObject: a named node of a scene with a Transform and components. Children are owned by
// their parent, root objects by their scene.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Component;
class Transform;
class Scene;

// What a per-frame pass worked out from an object's component list (which of them it wants,
// in order), kept with the object so that the pass need not look at every component of every
// object each frame. The pass tells its own memo by `pass` (the address of something of its
// own) and keeps it up to date by the object's ComponentsVersion; the object only holds it and
// frees it with itself.
struct ObjectMemo {
    explicit ObjectMemo(const void* pass_) : pass(pass_) {}
    virtual ~ObjectMemo() = default;
    ObjectMemo(const ObjectMemo&) = delete;
    ObjectMemo& operator=(const ObjectMemo&) = delete;
    const void* const pass;
};

class SceneObject : public Object {
public:
    // Creates an active object with a Transform: below `parent`, else a root of the active scene.
    static SceneObject* Create(std::string name = "New Object", SceneObject* parent = nullptr);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Activation cascades to the children: OnEnable / OnDisable run at once, inside the call.
    void SetActive(bool active);

    Transform* GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }

    // Hierarchy (also reachable through the Transform).
    SceneObject* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    // A direct child by name, or a descendant by '/'-path ("a/b/c").
    SceneObject* FindChild(std::string_view path) const;

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Changes whenever a component is added to or removed from the list, so that a pass can
    // keep what it worked out from the list until then.
    std::uint64_t ComponentsVersion() const { return componentsVersion_; }
    // The type tag (Component::TypeTag) of component i kept beside the list, so that a pass
    // over the list can tell which components it wants without touching each of them.
    unsigned char ComponentTypeTag(std::size_t i) const { return componentTags_[i]; }
    void SetComponentTypeTag(std::size_t i, unsigned char tag) const { componentTags_[i] = tag; }

    // The memo a pass keeps on the object (see ObjectMemo), or null; one at a time.
    ObjectMemo* Memo() const { return memo_.get(); }
    void SetMemo(std::unique_ptr<ObjectMemo> memo) const { memo_ = std::move(memo); }

    // Calls HandleMessage on each component, in order; true when any of them handled it.
    bool SendMessage(std::string_view method, std::string_view argument = {});

    // Active objects of every loaded scene: by name, or by '/'-path from a root.
    static SceneObject* Find(std::string_view nameOrPath);
    static SceneObject* FindWithTag(std::string_view tag);

    // Depth-first walk of this object and its descendants.
    template <typename Fn>
    void Walk(Fn&& fn) {
        fn(this);
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(fn);
    }

private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    friend class SceneManager;

    SceneObject(std::string name, Scene* scene);
    void Attach(std::unique_ptr<Component> component);

    // What the per-frame passes read of every object comes first, together.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    int layer_ = 0;
    mutable std::unique_ptr<ObjectMemo> memo_;
    std::uint64_t componentsVersion_ = 0;
    Transform* transform_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<unsigned char> componentTags_;  // one per component, in its order
    Scene* scene_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
};

}  // namespace engine

#include "engine/core/cached_cast.h"
#include "engine/core/component.h"

namespace engine {

template <typename T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (!c->Alive()) continue;
        if (auto* t = CachedCast<T>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (!c->Alive()) continue;
        if (auto* t = CachedCast<T>(c.get())) out.push_back(t);
    }
    return out;
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    const_cast<SceneObject*>(this)->Walk([&](SceneObject* o) {
        if (!includeInactive && !o->activeInHierarchy_) return;
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    });
    return out;
}

template <typename T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

}  // namespace engine
