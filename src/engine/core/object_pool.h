#pragma once
// ObjectPools: named pools of scene objects made from templates. Spawn hands out a pooled
// object (activated) or a new copy of the pool's template for that name; Despawn puts one
// back (deactivated, kept across scenes). A pool is created the first time it is asked for.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

class ObjectPool {
public:
    using Factory = std::function<SceneObject*()>;
    explicit ObjectPool(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    // How objects of `prefabName` are made.
    void SetFactory(const std::string& prefabName, Factory make) { factories_[prefabName] = std::move(make); }
    // A pooled or new object, null when the pool knows no such template.
    SceneObject* Spawn(const std::string& prefabName);
    void Despawn(SceneObject* object);
    int PooledCount(const std::string& prefabName) const;

    // The pool of that name, made on first use.
    static ObjectPool& Get(const std::string& poolName);
    static void ResetAll();

private:
    std::string name_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<Ref<SceneObject>>> free_;
    std::map<const SceneObject*, std::string> kinds_;
};

}  // namespace engine
