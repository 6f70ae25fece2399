/*
 * Recycles scene objects by template name. Spawn prefers an object that Despawn parked in free_
 * and otherwise calls the factory, noting the new object's template in kinds_. Despawn reads that
 * note to find the right list.
 */
#include "engine/core/object_pool.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace engine {

SceneObject* ObjectPool::Spawn(const std::string& prefabName) {
    auto& list = free_[prefabName];
    while (!list.empty()) {
        Ref<SceneObject> o = list.back();
        list.pop_back();
        // A parked object may have been destroyed meanwhile; such references are discarded and the
        // search goes on.
        if (o) {
            o->SetActive(true);
            return o.Get();
        }
    }
    auto it = factories_.find(prefabName);
    if (it == factories_.end() || !it->second) {
        Log::Error("ObjectPool " + name_ + ": no template " + prefabName);
        return nullptr;
    }
    SceneObject* o = it->second();
    if (!o) return nullptr;
    DontDestroyOnLoad(o);
    kinds_[o] = prefabName;
    return o;
}

void ObjectPool::Despawn(SceneObject* object) {
    if (!object) return;
    auto it = kinds_.find(object);
    if (it == kinds_.end()) {
        // Objects this pool didn't make have no list to return to, so they are destroyed.
        Destroy(object);
        return;
    }
    object->SetActive(false);
    free_[it->second].emplace_back(object);
}

int ObjectPool::PooledCount(const std::string& prefabName) const {
    auto it = free_.find(prefabName);
    if (it == free_.end()) return 0;
    int n = 0;
    // Dead references stay listed until Spawn meets them, so only living ones count.
    for (const auto& o : it->second) n += o ? 1 : 0;
    return n;
}

namespace {
std::map<std::string, std::unique_ptr<ObjectPool>>& Pools() {
    static std::map<std::string, std::unique_ptr<ObjectPool>> pools;
    return pools;
}
}  // namespace

ObjectPool& ObjectPool::Get(const std::string& poolName) {
    auto& slot = Pools()[poolName];
    if (!slot) slot = std::make_unique<ObjectPool>(poolName);
    return *slot;
}

void ObjectPool::ResetAll() { Pools().clear(); }

}  // namespace engine
