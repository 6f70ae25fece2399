/*
 * Loads assets out of bundles, finding the bundle from the folder part of an asset path and the
 * entry from its last part. LoadKind is the common path: it looks in loadBundles, otherwise loads
 * the dependencies and then the bundle itself, and takes the asset from it. InitSync has to run
 * before ordinary loads, because the dependency lists come from the manifest. loadBundles,
 * startLoad, loadDepends and byFile_ together record what was tried, and ForgetBundles must keep
 * them in step. Failures inside LoadKind end as an error log and a null result.
 */
#include "resload/load_ab_mgr.h"

#include "engine/asset/asset_locator.h"
#include "engine/asset/scene_asset.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "resload/file_tool.h"
#include "resload/res_config.h"

#include <stdexcept>

namespace {

// The bundle's name as a file below Res/ab and as the manifest knows it: without the leading
// '/' that an asset path such as "/GameInfo/PlatformInfo" leaves on it.
std::string StoredName(const std::string& abPath) {
    // "/gameinfo.ab" becomes "gameinfo.ab"; a name of slashes alone becomes "".
    const auto first = abPath.find_first_not_of('/');
    return first == std::string::npos ? std::string() : abPath.substr(first);
}

// The engine the scene resolver was added to; forgotten with the bundle layer.
engine::Engine* gResolverEngine = nullptr;

const engine::ProcessReset kLoadAbMgrReset{[] { gResolverEngine = nullptr; }};

void AddSceneResolver() {
    engine::Engine* current = engine::Engine::Current();
    // InitSync runs again when the manifest is replaced, and this test keeps the same engine from
    // getting a second resolver. Without a current engine nothing is recorded, so a later InitSync
    // can still add it.
    if (!current || current == gResolverEngine) return;
    gResolverEngine = current;
    current->AddSceneResolver([](std::string_view name) -> engine::SceneBuilder {
        // The manager and its manifest are looked up on each request rather than captured, so a
        // manifest read again later is the one consulted.
        LoadABMgr* mgr = LoadABMgr::Instance();
        if (!mgr || !mgr->abManifest) return nullptr;
        auto path = mgr->abManifest->ScenePath(name);
        if (!path) return nullptr;
        // The closure owns a copy of the path, since the local one is gone once the resolver
        // returns.
        return engine::SceneAsset::BuilderFor(std::string(name), [path = *path] {
            LoadABMgr* m = LoadABMgr::Instance();
            return m ? m->LoadAssetFormABSync<engine::SceneAsset>(path) : nullptr;
        });
    });
}

}  // namespace

LoadABMgr* LoadABMgr::Instance() {
    if (!instance_) {
        engine::SceneObject* holder = engine::SceneObject::Create("LoadABMgr");
        instance_ = holder->AddComponent<LoadABMgr>();
        // Keeps the holder, and with it the bundle tables, across scene changes.
        engine::DontDestroyOnLoad(holder);
    }
    return instance_.Get();
}

void LoadABMgr::Awake() {
    // Assets that refer to others (a template's sprite, a material's texture) find them here.
    engine::AssetLocator::Set([](const std::string& path, engine::AssetKind kind) -> std::shared_ptr<engine::Asset> {
        // Reads instance_ instead of calling Instance(), so a lookup while no manager exists gives
        // null and does not create one.
        LoadABMgr* mgr = instance_.Get();
        return mgr ? mgr->LoadKind(kind, path, GetAssetName(path)) : nullptr;
    });
}

void LoadABMgr::OnDestroy() {
    engine::AssetLocator::Reset();
    // The next engine (tests make many, possibly at the same address) needs its own resolver.
    gResolverEngine = nullptr;
}

void LoadABMgr::InitSync() {
    // The entry name is given explicitly because GetAssetName would derive it from the bundle
    // path. If this load fails, abManifest is null: the scene resolver then finds nothing and
    // loads that need a dependency list fail.
    abManifest = LoadAssetFormABSync<engine::AssetBundleManifest>(ResConfig::TARGET_AB, ASSET_BUNDLE_MANIFEST);
    allBundles = abManifest ? abManifest->GetAllAssetBundles() : std::vector<std::string>{};
    AddSceneResolver();
}

// For "UI/Title/Logo" the last slash is at 8, so the first 8 characters plus ".ab" are taken and
// lowercased to "ui/title.ab". Only ASCII capitals change; other bytes stay as they are.
std::string LoadABMgr::GetAssetBundlePath(const std::string& assetPath) {
    if (assetPath == ResConfig::TARGET_AB) return ResConfig::TARGET_AB;
    const auto slash = assetPath.rfind('/');
    if (slash == std::string::npos) return "";
    std::string name;
    name.reserve(slash + 3);
    name.append(assetPath, 0, slash).append(".ab");
    for (std::size_t i = 0; i < slash; ++i)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

// An extension is kept: "UI/Title/Logo.png" gives "Logo.png".
std::string LoadABMgr::GetAssetName(const std::string& assetPath) {
    const auto slash = assetPath.rfind('/');
    return slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
}

std::shared_ptr<engine::Asset> LoadABMgr::LoadAssetFormABSync(const std::type_info& type, const std::string& assetPath,
                                                              const std::string& /*assetName*/) {
    const auto kind = engine::KindOfType(type);
    if (!kind) {
        engine::Log::Error("加载ab出错" + assetPath + "--->" + engine::DemangledTypeName(type) +
                           " is not an asset type");
        return nullptr;
    }
    return LoadKind(*kind, assetPath, GetAssetName(assetPath));
}

std::shared_ptr<engine::Asset> LoadABMgr::LoadKind(engine::AssetKind kind, const std::string& assetPath,
                                                   const std::string& assetName) {
    const std::string abPath = GetAssetBundlePath(assetPath);
    try {
        std::shared_ptr<engine::AssetBundle> bundle;
        // An entry may hold null from an earlier failure; it is taken as found and ends in the "is
        // not loaded" error below, without another attempt.
        if (auto it = loadBundles.find(abPath); it != loadBundles.end()) {
            bundle = it->second;
        } else {
            // Dependencies come first, so they are there when the bundle's assets refer to them.
            // The manifest bundle is exempt because its own load is what provides the dependency
            // lists.
            if (assetPath != ResConfig::TARGET_AB) LoadDependAssetFormABSync(abPath);
            bundle = LoadOneAssetFormABSync(abPath);
        }
        if (!bundle) throw std::runtime_error("the bundle \"" + abPath + "\" is not loaded");
        // The bundle name was lowercased, so the folder's original spelling is taken from the
        // asset path: "UI/Title/Logo" sets "UI/Title". A folder already set is left alone.
        if (bundle->Folder().empty()) {
            const auto slash = assetPath.rfind('/');
            if (slash != std::string::npos) bundle->SetFolder(StoredName(assetPath.substr(0, slash)));
        }
        std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(assetName, kind);
        if (!asset)
            throw std::runtime_error("the bundle \"" + abPath + "\" has no " + engine::AssetKindName(kind) + " \"" +
                                     assetName + "\"");
        return asset;
    } catch (const std::exception& e) {
        engine::Log::Error("加载ab出错" + assetPath + "--->" + e.what());
        return nullptr;
    }
}

// Names are compared without leading slashes, so "title.ab" also drops an entry kept as
// "/title.ab". The paths FileTool remembers are not touched here; FileTool::ForgetAbsolutePaths
// drops those, which matters when an update puts a file in the writable folder for the first time.
void LoadABMgr::ForgetBundles(const std::vector<std::string>& names) {
    const std::unordered_set<std::string> forget(names.begin(), names.end());
    std::unordered_set<const engine::AssetBundle*> dropped;
    for (auto it = loadBundles.begin(); it != loadBundles.end();) {
        if (!forget.count(StoredName(it->first))) {
            ++it;
            continue;
        }
        // These pointers are only compared, to find the same bundles in byFile_ below. Left there,
        // the old bundle would be handed out again for its file.
        if (it->second) dropped.insert(it->second.get());
        startLoad.erase(it->first);
        it = loadBundles.erase(it);
    }
    // A load that threw leaves its name in startLoad without an entry in loadBundles, so the loop
    // above misses it. Removing it here lets the bundle be tried again.
    std::erase_if(startLoad, [&](const std::string& name) { return forget.count(StoredName(name)) > 0; });
    std::erase_if(byFile_, [&](const auto& entry) { return dropped.count(entry.second.get()) > 0; });
    loadDepends.clear();
    // Has to come last: with the old manifest bundle still in the tables, InitSync would get that
    // one back instead of reading the file.
    if (forget.count(ResConfig::TARGET_AB)) InitSync();
}

void LoadABMgr::LoadDependAssetFormABSync(const std::string& abPath) {
    if (loadDepends.count(abPath)) return;
    if (!abManifest) throw std::runtime_error("the bundle manifest is not loaded (InitSync has not run)");
    std::vector<std::string> depends = abManifest->GetAllDependencies(StoredName(abPath));
    // Recorded before the recursion so that cycles end: if a.ab needs b.ab and b.ab needs a.ab,
    // the second visit to a.ab returns at the first line.
    loadDepends[abPath] = depends;
    for (const std::string& d : depends) {
        if (loadBundles.count(d)) continue;
        // A dependency that fails is logged and gives null, which is ignored here, so the
        // remaining ones and the bundle itself are still loaded.
        LoadOneAssetFormABSync(d);
        LoadDependAssetFormABSync(d);
    }
}

std::shared_ptr<engine::AssetBundle> LoadABMgr::LoadOneAssetFormABSync(const std::string& abPath) {
    if (auto it = loadBundles.find(abPath); it != loadBundles.end()) return it->second;
    // Started but absent from loadBundles means that an earlier attempt threw. It is not repeated
    // until ForgetBundles removes the name.
    if (startLoad.count(abPath)) return nullptr;
    startLoad.insert(abPath);
    try {
        const std::string fileName = StoredName(abPath);
        if (fileName.empty()) {
            loadBundles[abPath] = nullptr;
            throw std::runtime_error("no bundle has an empty name (the asset path has no folder)");
        }
        const std::string file = FileTool::FileAbsolutePath(ResConfig::TARGET_AB + "/" + fileName);
        std::shared_ptr<engine::AssetBundle> bundle;
        // "/gameinfo.ab" and "gameinfo.ab" resolve to one file, so the second name shares the
        // bundle already opened.
        if (auto same = byFile_.find(file); same != byFile_.end()) {
            bundle = same->second;
        } else {
            bundle = engine::AssetBundle::LoadFromFile(file, fileName);
            byFile_[file] = bundle;
        }
        loadBundles[abPath] = bundle;
        return bundle;
    } catch (const std::exception& e) {
        engine::Log::Error("读取ab失败：" + abPath + "-->" + e.what());
        return nullptr;
    }
}

std::shared_ptr<engine::TextAsset> LoadABMgr::LoadTextAssetSync(const std::string& assetPath) {
    auto text = LoadAssetFormABSync<engine::TextAsset>(assetPath);
    // Comes on top of the error LoadKind has already logged with the reason.
    if (!text) engine::Log::Warning("加载资源失败:" + assetPath);
    return text;
}

std::shared_ptr<engine::Prefab> LoadABMgr::LoadPrefabSync(const std::string& assetPath) {
    auto prefab = LoadAssetFormABSync<engine::Prefab>(assetPath);
    if (!prefab) engine::Log::Warning("加载资源失败:" + assetPath);
    return prefab;
}

engine::SceneObject* LoadABMgr::LoadGameObjectSync(const std::string& assetPath) {
    auto prefab = LoadPrefabSync(assetPath);
    return prefab ? prefab->Instantiate(nullptr) : nullptr;
}
