#pragma once
// ResMgr: the resource facade of the scripts and of several components. `abName` is always the
// full asset path ("Folder/file", see LoadABMgr) and `resName` has no effect. Every load is
// done before the call returns and the callback runs inside the call.
//
// The forms taking a ScriptCallback are the ones the scripts call: their function is called
// with what was found, or with null. The native forms call back only when something was
// found. The remaining operations have no effect; scripts still call them.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "resload/load_ab_mgr.h"
#include "resload/script_callback.h"
#include "util/singleton.h"

namespace engine {
class SceneObject;
}

class ResMgr : public Singleton<ResMgr> {
public:
    // Script forms.
    void Load(const std::string& abName, const std::string& resName, const ScriptCallback& func);
    void LoadObj(const std::string& abName, const std::string& resName, const std::type_info& type,
                 const ScriptCallback& func);
    void CacheLoad(const std::string& abName, const std::string& resName, const std::type_info& type,
                   const ScriptCallback& func);

    // Native forms: a placed copy of the template; an asset of type T.
    void Load(const std::string& abName, const std::string& resName,
              const std::function<void(engine::SceneObject*)>& act);
    template <typename T>
    void Load(const std::string& abName, const std::string& /*resName*/,
              const std::function<void(std::shared_ptr<T>)>& act) {
        auto asset = LoadABMgr::Instance()->LoadAssetFormABSync<T>(abName);
        if (asset && act) act(asset);
    }

    // Kept for the scripts that call them; they do nothing.
    void LoadSubs(const std::string& abName, const std::string& resName, const std::type_info& type,
                  const ScriptCallback& func);
    void LoadAssetBundleAsync(const std::string& assetBundleName, const ScriptCallback& func,
                              const ScriptCallback& errorCallBack);
    void UnLoadAssetBundle(const std::string& abName);
    // Only makes sure the bundle layer exists; nothing is unloaded.
    void UnLoadCacheAB(const std::string& abName);
};
