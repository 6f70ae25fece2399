#pragma once
// LoadABMgr: the bundle layer. It loads the bundle manifest, maps an asset path to the bundle
// that holds it, loads a bundle together with everything it depends on, keeps every bundle it
// loaded (and every one that failed, as an empty entry, never tried again) for the rest of the
// process, and loads typed assets out of them. Everything runs synchronously on the main
// thread.
//
// Naming: an asset path "Folder/Sub/file" lives in the bundle "folder/sub.ab" (the folder part
// lowercased + ".ab"), as the entry "file" (with or without its extension); the path "ab" is
// the manifest bundle; a path without '/' maps to the bundle "" (which does not exist).
// The bundle "x.ab" is the file Res/ab/x.ab of the writable copy when present, else of the
// packaged copy (FileTool). A bundle name with a leading '/' (from an asset path such as
// "/GameInfo/PlatformInfo") keeps that '/' as a name, but names the same file and manifest
// entry as without it ("gameinfo.ab"): the file is opened once whichever name reaches it first.

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/asset/asset.h"
#include "engine/asset/asset_bundle.h"
#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/prefab.h"
#include "engine/asset/text_asset.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/type_name.h"

class LoadABMgr : public engine::Component {
public:
    static inline const std::string ASSET_BUNDLE_MANIFEST = "assetbundlemanifest";

    // The one instance: a kept scene object named "LoadABMgr", made on first use.
    static LoadABMgr* Instance();

    // Loads the manifest bundle Res/ab/ab and its asset "assetbundlemanifest"; also lets the
    // engine load scenes from the scene files the manifest lists.
    void InitSync();

    // The asset at `assetPath` as T (any asset class, or engine::Object for whatever the entry
    // is), or null after the error log "加载ab出错<path>---><reason>". An empty `assetName`
    // means GetAssetName(assetPath).
    template <typename T>
    std::shared_ptr<T> LoadAssetFormABSync(const std::string& assetPath, const std::string& assetName = "") {
        return std::dynamic_pointer_cast<T>(
            LoadKind(engine::KindOf<T>(), assetPath, assetName.empty() ? GetAssetName(assetPath) : assetName));
    }
    // The same for a type known at run time; `assetName` has no effect (GetAssetName is used).
    std::shared_ptr<engine::Asset> LoadAssetFormABSync(const std::type_info& type, const std::string& assetPath,
                                                       const std::string& assetName = "");

    // Forgets the loaded bundles of these names ("title.ab"; "ab" is the manifest, which is then
    // read again) and every dependency list, so the next load reads their files anew (an update
    // replaced them). Assets already loaded from them are left as they are.
    void ForgetBundles(const std::vector<std::string>& names);

    void LoadDependAssetFormABSync(const std::string& abPath);
    std::shared_ptr<engine::AssetBundle> LoadOneAssetFormABSync(const std::string& abPath);

    static std::string GetAssetBundlePath(const std::string& assetPath);
    static std::string GetAssetName(const std::string& assetPath);

    // Typed loaders: null after the warning "加载资源失败:<path>" when nothing was found.
    std::shared_ptr<engine::TextAsset> LoadTextAssetSync(const std::string& assetPath);
    std::shared_ptr<engine::Prefab> LoadPrefabSync(const std::string& assetPath);
    // A new copy of the template placed in the current scene; null (and no second warning)
    // when the template is missing.
    engine::SceneObject* LoadGameObjectSync(const std::string& assetPath);

    void Awake() override;
    void OnDestroy() override;

    std::shared_ptr<engine::AssetBundleManifest> abManifest;
    std::vector<std::string> allBundles;
    // Every bundle whose load was attempted; null for a failed one.
    std::unordered_map<std::string, std::shared_ptr<engine::AssetBundle>> loadBundles;
    std::unordered_map<std::string, std::vector<std::string>> loadDepends;
    std::unordered_set<std::string> startLoad;

private:
    std::shared_ptr<engine::Asset> LoadKind(engine::AssetKind kind, const std::string& assetPath,
                                            const std::string& assetName);
    // The same file may be reached by two bundle names ("/x.ab" and "x.ab").
    std::unordered_map<std::string, std::shared_ptr<engine::AssetBundle>> byFile_;

    static inline engine::Ref<LoadABMgr> instance_;
};
