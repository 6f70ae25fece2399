/*
 * Forwards each load to LoadABMgr by asset path and hands the result straight to the callback,
 * before returning. No state is kept here.
 */
#include "resload/res_mgr.h"

#include "engine/core/scene_object.h"

// `func` is called without a test, since an empty ScriptCallback ignores the call. A prefab that
// was not found arrives as null.
void ResMgr::Load(const std::string& abName, const std::string& /*resName*/, const ScriptCallback& func) {
    auto prefab = LoadABMgr::Instance()->LoadPrefabSync(abName);
    func(prefab);
}

void ResMgr::LoadObj(const std::string& abName, const std::string& /*resName*/, const std::type_info& /*type*/,
                     const ScriptCallback& func) {
    auto asset = LoadABMgr::Instance()->LoadAssetFormABSync<engine::Object>(abName);
    func(asset);
}

void ResMgr::CacheLoad(const std::string& abName, const std::string& /*resName*/, const std::type_info& type,
                       const ScriptCallback& func) {
    auto asset = LoadABMgr::Instance()->LoadAssetFormABSync(type, abName);
    func(asset);
}

void ResMgr::Load(const std::string& abName, const std::string& /*resName*/,
                  const std::function<void(engine::SceneObject*)>& act) {
    // The copy is made before `act` is looked at, so an empty `act` doesn't prevent it.
    engine::SceneObject* copy = LoadABMgr::Instance()->LoadGameObjectSync(abName);
    if (copy && act) act(copy);
}

void ResMgr::LoadSubs(const std::string&, const std::string&, const std::type_info&, const ScriptCallback&) {}

void ResMgr::LoadAssetBundleAsync(const std::string&, const ScriptCallback&, const ScriptCallback&) {}

void ResMgr::UnLoadAssetBundle(const std::string&) {}

// Instance() is called for its side effect alone; the name is ignored.
void ResMgr::UnLoadCacheAB(const std::string&) { LoadABMgr::Instance(); }
