/*
 * Decides at launch whether newer content must be downloaded and hands that work to
 * DownLoadManager. The check compares the packaged list with the downloaded one, fetches the
 * version record named by the list in use, then fetches the server's file list and works out which
 * files changed and which were dropped. The two fetches are coroutines, so results come back
 * through ShowUi events and not through return values. What the last step finds is kept in members
 * (curUrl, updateList, staleFiles_, the checked and verified lists) until StartUpdate passes it
 * on. A refused signed list empties these members except curUrl and sets recheck_, which turns the
 * next StartUpdate into a new check.
 */
#include "launch/launch_manager.h"

#include "engine/core/process_reset.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/crypto/signature.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "engine/prefs/pref_store.h"
#include "engine/web/web_request.h"
#include "launch/down_load_manager.h"
#include "launch/launch_tool.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_install.h"
#include "launch/res_path.h"
#include "launch/update_state.h"
#include "resload/file_tool.h"
#include "resload/res_config.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

engine::Ref<LaunchManager> gLaunchManager;

// The screen's subscriptions die with it, but a test that ends early may leave some behind.
const engine::ProcessReset kLaunchManagerReset{[] {
    LaunchManager::ShowUi.Clear();
    LaunchManager::UpdatePorgress.Clear();
    LaunchManager::UpdateSpeedTime.Clear();
    LaunchManager::UpdateSuccess.Clear();
    LaunchManager::UpdateFail.Clear();
}};

// Splits at every dot and keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives
// one empty part. The result therefore has at least one element.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// The whole part must be a number. "12a" stops at the "a", so `end` falls short and it throws, as
// do an empty part, a leading space and a value outside 32 bits. CompareVersion catches the
// exception.
std::int32_t ParsePart(const std::string& part) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size() || part.empty())
        throw std::invalid_argument("\"" + part + "\" is not a 32-bit whole number");
    return value;
}

}  // namespace

LaunchManager* LaunchManager::Instance() {
    if (!gLaunchManager) {
        engine::SceneObject* holder = engine::SceneObject::Create("LaunchManager");
        gLaunchManager = holder->AddComponent<LaunchManager>();
    }
    return gLaunchManager.Get();
}

// The return value says only that the check was started. Its outcome arrives later as a ShowUi
// event, or during this call when no usable list is found.
bool LaunchManager::StartLaunch() {
    curType = LAUNCH_TYPE::NORMAL;
    CheckResVersion();
    return true;
}

// Picks the list that describes the content in use: the downloaded one, unless there is none or
// the package is newer. A missing or unreadable packaged list ends the check even when the
// downloaded one is good, because OverlayPack needs both versions. StartUpdate also comes here to
// repeat a refused check.
void LaunchManager::CheckResVersion() {
    // An install a kill cut short is completed or undone before either list is read.
    ResInstall(engine::Paths::WritableDataFolder()).Recover();
    const std::string path = FileTool::FileCombine(ResConfig::RES_DIC, ResConfig::RES_LIST_FILE);
    const std::optional<std::string> packText = FileTool::FileReadFormStream(path);
    const std::optional<std::string> sdcText = FileTool::FileReadFormPersistent(path);

    std::string error;
    std::optional<ResListTemplate> sdcList;
    // An empty file counts as no downloaded list, while one with unreadable text ends the check
    // and leaves the downloaded files as they are.
    if (sdcText && !sdcText->empty()) {
        sdcList = ReadRecord<ResListTemplate>(*sdcText, &error);
        if (!sdcList) {
            engine::Log::Error("the downloaded resource list " + path + " is not a valid list: " + error);
            ShowUi.Raise(LAUNCH_STYLE::NONE);
            return;
        }
    }
    std::optional<ResListTemplate> packList;
    if (packText && !packText->empty()) {
        packList = ReadRecord<ResListTemplate>(*packText, &error);
        if (!packList) engine::Log::Error("the packaged resource list " + path + " is not a valid list: " + error);
    }
    if (!packList) {
        engine::Log::Error("没找到版本信息文件");
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        return;
    }

    const ResListTemplate* use = &*packList;
    const char* line;
    if (!sdcList) {
        line = "=========不用覆盖安装===3==";
    } else if (OverlayPack(*packList, *sdcList)) {
        line = "==========覆盖安装==1===";
    } else {
        use = &*sdcList;
        line = "=========不用覆盖安装===2==";
    }
    resVersion = use->version;
    // `use` points into a local list that is gone when this method returns. CheckUpdate takes its
    // parameter by value, so the coroutine works on its own copy.
    StartRoutine(CheckUpdate(*use), "CheckUpdate");
    engine::Log::Info(line);
}

// True when the package is strictly newer, in which case the downloaded content has been removed
// and the package's list applies. Package 1.3.0 over downloads of 1.2.9 is decided at the second
// part, 3 against 2, and clears them; equal versions keep them. A failed delete is logged and does
// not change the answer.
bool LaunchManager::OverlayPack(const ResListTemplate& packResList, const ResListTemplate& sdcResList) {
    if (!CompareVersion(packResList.version, sdcResList.version)) return false;
    // A newer package lies over older downloads: they would shadow the new package's files.
    const fs::path res = fs::path(engine::Paths::WritableDataFolder()) / ResConfig::RES_DIC;
    std::error_code ec;
    fs::remove_all(res, ec);
    if (ec) engine::Log::Error("cannot delete " + res.string() + ": " + ec.message());
    // Files staged for an update of the old content are of no use to the new package.
    ResInstall(engine::Paths::WritableDataFolder()).ClearStaging();
    return true;
}

// True only when v1 is strictly newer. Parts are compared as numbers from the left and the first
// difference decides: "1.10.0" is newer than "1.9.9" because 10 > 9, which a text comparison would
// get wrong. If v1 runs out first, as "1.2" against "1.2.5", the answer is false. Errors are
// logged and also answer false, so a malformed version never counts as newer.
bool LaunchManager::CompareVersion(const std::string& v1, const std::string& v2) {
    try {
        const std::vector<std::string> a = Split(v1);
        const std::vector<std::string> b = Split(v2);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Reached only while all earlier parts are equal: "2.0.1" against "1.0" is settled at
            // the first part, but "1.2.0" against "1.2" throws here and ends as false.
            if (i >= b.size()) throw std::out_of_range("\"" + v2 + "\" has fewer parts than \"" + v1 + "\"");
            const std::int32_t x = ParsePart(a[i]);
            const std::int32_t y = ParsePart(b[i]);
            if (x > y) return true;
            if (x < y) return false;
        }
        return false;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("比较版本出错") + e.what());
        return false;
    }
}

// With the whitelist switched off the client address is not looked up at all. Otherwise the
// address must equal an entry character for character; ranges or patterns are not understood.
bool LaunchManager::CheckWhite(const VersionTemplate& record) {
    if (!record.open_ip_whitelist) return false;
    const std::string ip = LaunchTool::GetClientIp();
    engine::Log::Error("====ip======" + ip);
    return std::find(record.ip_whitelist.begin(), record.ip_whitelist.end(), ip) != record.ip_whitelist.end();
}

// The first entry that applies to this client decides and the rest are not looked at, so the order
// of the record's versions matters. A failed fetch, an unreadable record or no applicable entry
// raises NONE.
engine::Routine LaunchManager::CheckUpdate(ResListTemplate resList) {
    // The wait below holds only a raw pointer to the request. This variable lives in the
    // coroutine's frame and keeps the request alive across the suspensions.
    auto request = engine::WebRequest::Get(resList.url);
    co_await engine::NextFrame{};
    engine::Log::Error("========url=====" + resList.url);
    // A named wait: GCC 12 destroys temporaries of a co_await operand twice.
    engine::Until arrived{[r = request.get()] { return r->IsDone(); }};
    co_await arrived;
    if (!request->Error().empty()) {
        engine::Log::Error("下载失败");
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        co_return;
    }
    std::string error;
    const std::optional<VersionTemplate> record = ReadRecord<VersionTemplate>(request->Text(), &error);
    if (!record) {
        engine::Log::Error("the version record " + resList.url + " is not valid: " + error);
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        co_return;
    }
    isWhite = CheckWhite(*record);

    for (const Version& entry : record->versions) {
        // Written before the entry is judged, so the value is stored even when no entry applies. A
        // record without versions leaves the old value.
        engine::PrefStore::Shared().SetInt(kVersionTypeKey, isWhite ? 1 : 0);
        // White-listed clients act on the white-list types only; everybody else on any type
        // (the white-list types included).
        const bool applies = isWhite ? entry.updateType > 10 : entry.updateType > 0;
        if (!applies) continue;
        switch (static_cast<UPDATE_STATE>(entry.updateType)) {
            case UPDATE_STATE::USABLE:
            case UPDATE_STATE::WABLE: {
                engine::Log::Info("--versionInfo-->" + WriteRecord(entry));
                // The entry must be strictly newer than the list in use. The break leaves only the
                // switch; the co_return after it then ends the check without trying later entries.
                if (!CompareVersion(entry.versionCode, resList.version)) {
                    ShowUi.Raise(LAUNCH_STYLE::NONE);
                    engine::Log::Info("======不用更新======");
                    break;
                }
                engine::Log::Info("======开始更新======");
                engine::PrefStore& prefs = engine::PrefStore::Shared();
                // The finished list is only good for the version it was collected for. The same
                // stored code means an earlier update to this version was begun, so its finished
                // files can be skipped; for another version the same paths may hold different
                // content, so the list is dropped.
                if (prefs.GetString(UPDATE_VERSION_CODE) == entry.versionCode) {
                    DownLoadManager::Instance()->SetFinishItems();
                } else {
                    DownLoadManager::Instance()->ClearFinishItems();
                    prefs.SetString(UPDATE_VERSION_CODE, entry.versionCode);
                }
                ShowUi.Raise(LAUNCH_STYLE::WAIT);
                StartRoutine(CheckResUpdate(entry.url, resList), "CheckResUpdate");
                break;
            }
            case UPDATE_STATE::FORCE:
            case UPDATE_STATE::WFORCE:
                // For these types curUrl carries the entry's own address. CheckResUpdate later
                // uses the same member for the content base address that StartUpdate gives to the
                // download, so its meaning depends on the style raised last.
                curUrl = entry.url;
                ShowUi.Raise(LAUNCH_STYLE::FORCE);
                break;
            case UPDATE_STATE::OPTIONS:
            case UPDATE_STATE::WOPTIONS:
                curUrl = entry.url;
                ShowUi.Raise(LAUNCH_STYLE::OPTIONS);
                break;
            // A type that passes the test above but has no case here also ends the check, with
            // NONE.
            default: ShowUi.Raise(LAUNCH_STYLE::NONE); break;
        }
        co_return;
    }
    engine::Log::Error("没有发布更新版本  正常进入游戏");
    ShowUi.Raise(LAUNCH_STYLE::NONE);
}

// Turns the server's list into the work for StartUpdate. `url` is joined to file names as it
// stands, so it must end with '/'. `resList` is the content in use and is taken by value because
// the calling coroutine ends right after starting this one. The order of the checks matters:
// signature, release number, readability, entries, and only then the comparison that may delete
// files.
engine::Routine LaunchManager::CheckResUpdate(std::string url, ResListTemplate resList) {
    const std::string listUrl = url + ResConfig::RES_LIST_FILE;
    // With an update key configured the list counts only with its signature, fetched alongside.
    std::string keyText;
    const bool signedUpdates = ResConfig::TryGetPackageConfigText(kUpdatePublicKeySetting, keyText);
    engine::PublicKey key;
    std::string error;
    if (signedUpdates && !engine::PublicKey::Parse(keyText, key, &error)) {
        FailSignedUpdate("the package configuration's \"" + kUpdatePublicKeySetting +
                         "\" is not a usable Ed25519 public key: " + error);
        co_return;
    }
    auto request = engine::WebRequest::Get(listUrl);
    std::shared_ptr<engine::WebRequest> signatureRequest;
    if (signedUpdates) signatureRequest = engine::WebRequest::Get(listUrl + kReleaseSignatureSuffix);
    co_await engine::NextFrame{};
    // A named wait: GCC 12 destroys temporaries of a co_await operand twice.
    engine::Until arrived{
        [r = request.get(), s = signatureRequest.get()] { return r->IsDone() && (!s || s->IsDone()); }};
    co_await arrived;
    if (!request->Error().empty()) {
        engine::Log::Error("下载失败:" + request->Error() + "--" + listUrl);
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        co_return;
    }
    // Dropped on each check, so a list verified earlier cannot be passed on together with the
    // results of this one.
    verifiedList_.reset();
    if (signedUpdates) {
        // Before anything is compared, deleted or downloaded on the list's word.
        std::int64_t release = 0;
        if (!signatureRequest->Error().empty()) {
            FailSignedUpdate("the signature " + listUrl + kReleaseSignatureSuffix + " could not be fetched (" +
                             signatureRequest->Error() + "); nothing is installed");
            co_return;
        }
        if (!VerifyRelease(key, request->Text(), signatureRequest->Text(), release, &error)) {
            FailSignedUpdate("the server resource list " + listUrl + " is refused: " + error +
                             "; nothing is installed");
            co_return;
        }
        const std::int64_t installed = InstalledRelease();
        // An equal release passes, so an update that was interrupted can be taken up again. With
        // release 7 installed, 6 is refused while 7 and 8 go on.
        if (release < installed) {
            FailSignedUpdate("the server resource list " + listUrl + " is release " + std::to_string(release) +
                             ", older than the installed release " + std::to_string(installed) +
                             " (replayed or rolled back); nothing is installed");
            co_return;
        }
        // The text is kept exactly as received: the signature covers these bytes, and writing the
        // parsed list out again could change them.
        verifiedList_ = VerifiedList{request->Text(), release};
    }
    checkedText_.clear();
    checkedList_.reset();
    std::optional<ResListTemplate> serverList = ReadRecord<ResListTemplate>(request->Text(), &error);
    // A record can be read and still lack its file list. Without this check every installed file
    // would look dropped by the server.
    if (serverList && !serverList->res_list) error = "it has no \"res_list\"";
    if (!serverList || !serverList->res_list) {
        // Nothing is deleted on the word of a list that could not be read.
        engine::Log::Error("the server resource list " + listUrl + " is not valid: " + error);
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        co_return;
    }
    // Shared so that the download manager can hold the parsed list without a copy. `server` refers
    // into it and stays valid because `checked` lives as long as the coroutine.
    const auto checked = std::make_shared<const ResListTemplate>(std::move(*serverList));
    const std::vector<ResItemTemplate>& server = *checked->res_list;
    // Must come before ChangedFiles, which adds up the lengths with no overflow check of its own.
    if (!CheckResItems(server, &error)) {
        engine::Log::Error("the server resource list " + listUrl + " is not valid: " + error);
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        co_return;
    }
    if (verifiedList_) {
        // Each downloaded file is checked against its MD5 in the signed list: an entry without
        // one would let any bytes in.
        const auto bare =
            std::find_if(server.begin(), server.end(), [](const ResItemTemplate& i) { return i.md5.empty(); });
        if (bare != server.end()) {
            FailSignedUpdate("the server resource list " + listUrl + " is refused: entry \"" + bare->path +
                             "\" has no MD5; nothing is installed");
            co_return;
        }
    }
    staleFiles_ = StaleFiles(resList, server);
    std::int64_t total = 0;
    updateList = ChangedFiles(resList, server, total);
    if (updateList.empty()) {
        // With nothing to download there is no switch to wait for. Otherwise the files the new
        // list drops go only once it is installed (the download manager's install): until then
        // they are part of the version in use.
        DeleteStaleFiles(staleFiles_);
        staleFiles_.clear();
        ShowUi.Raise(LAUNCH_STYLE::NONE);
        engine::Log::Info("====没有文件变更不用下载===不需要下载======");
        co_return;
    }
    maxLength = total;
    curUrl = url;
    // The text and the parsed list are set together, so the pair describes the same bytes. Both
    // were emptied above, so a check that fails in between leaves neither.
    checkedText_ = request->Text();
    checkedList_ = checked;
    engine::Log::Info("===需要下载大小为======" + std::to_string(total));
    // Raised last, when everything StartUpdate reads has been set.
    ShowUi.Raise(LAUNCH_STYLE::UPDATE);
}

// Compares the lists only; the files on disk are not looked at. An entry is wanted when its path
// is new or its MD5 differs, and a repeated path counts once. If the installed list has a with MD5
// X, and the server lists a with Y (100 bytes) and b with Z (50 bytes), both are returned and
// `total` is 150.
std::vector<ResItemTemplate> LaunchManager::ChangedFiles(const ResListTemplate& local,
                                                         const std::vector<ResItemTemplate>& server,
                                                         std::int64_t& total) {
    // The installed (path, MD5) pairs, as views of the local list.
    using Installed = std::pair<std::string_view, std::string_view>;
    struct InstalledHash {
        // The path's hash is mixed into the MD5's so that swapping the two gives a different
        // value. A collision costs only time, since the set still compares both strings.
        std::size_t operator()(const Installed& k) const {
            const std::size_t h = std::hash<std::string_view>{}(k.first);
            return h ^ (std::hash<std::string_view>{}(k.second) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
        }
    };
    std::unordered_set<Installed, InstalledHash> have;
    have.reserve(local.Items().size());
    for (const ResItemTemplate& item : local.Items()) have.emplace(item.path, item.md5);
    total = 0;
    std::vector<ResItemTemplate> changed;
    for (const ResItemTemplate* item : FirstEntryOfEachPath(server, "resource list entry")) {
        if (have.count(Installed(item->path, item->md5))) continue;
        total += item->length;  // a part of a sum that fits
        changed.push_back(*item);
    }
    return changed;
}

// Compares by path alone: a file whose MD5 changed is not stale, as the download replaces it.
// Paths come from the local list and will be joined to the Res folder for deletion, so an unsafe
// one is logged and left out.
std::vector<std::string> LaunchManager::StaleFiles(const ResListTemplate& local,
                                                   const std::vector<ResItemTemplate>& server) {
    std::unordered_set<std::string> serverPaths;
    for (const ResItemTemplate& item : server) serverPaths.insert(item.path);
    std::vector<std::string> stale;
    for (const ResItemTemplate& item : local.Items()) {
        if (serverPaths.count(item.path)) continue;
        std::string why;
        if (!IsSafeResPath(item.path, &why)) {
            engine::Log::Error("stale entry \"" + item.path + "\" not deleted: " + why);
            continue;
        }
        stale.push_back(item.path);
    }
    return stale;
}

// Expects paths that passed IsSafeResPath, as StaleFiles returns them: with `res / path` an
// absolute path would replace the folder, and ".." would climb out of it.
void LaunchManager::DeleteStaleFiles(const std::vector<std::string>& stale) {
    const fs::path res = fs::path(engine::Paths::WritableDataFolder()) / ResConfig::RES_DIC;
    for (const std::string& path : stale) {
        const fs::path file = res / path;
        std::error_code ec;
        // symlink_status does not follow links, so a link is removed itself and its target stays.
        // Folders and paths that no longer exist are skipped, which also makes a repeated path
        // harmless.
        if (fs::is_regular_file(fs::symlink_status(file, ec)) || fs::is_symlink(fs::symlink_status(file, ec))) {
            fs::remove(file, ec);
            if (ec) engine::Log::Error("cannot delete " + file.string() + ": " + ec.message());
        }
    }
}

void LaunchManager::StartUpdate() {
    if (recheck_) {
        // RETRY after a refused signed list: the check runs again, nothing was offered yet.
        recheck_ = false;
        CheckResVersion();
        return;
    }
    // The manager may still hold values from an earlier update, so each one is set or cleared
    // here. Init comes last because it starts the download that uses them.
    DownLoadManager* down = DownLoadManager::Instance();
    if (verifiedList_) down->SetVerifiedList(verifiedList_->text, verifiedList_->release);
    else down->ClearVerifiedList();
    down->SetStaleFiles(staleFiles_);
    down->SetCheckedList(checkedText_, checkedList_);
    down->Init(curUrl, updateList);
}

// Ends a signed check without leaving anything that could be downloaded. recheck_ is set before
// RETRY is raised, so a StartUpdate made in answer to the event runs the check again and does not
// start an empty update.
void LaunchManager::FailSignedUpdate(const std::string& why) {
    engine::Log::Error(why);
    verifiedList_.reset();
    checkedText_.clear();
    checkedList_.reset();
    updateList.clear();
    staleFiles_.clear();
    recheck_ = true;
    ShowUi.Raise(LAUNCH_STYLE::RETRY);
}

// The stored text must be a number from start to end. A missing value, "12x" or one too large for
// 64 bits reads as 0, the same as no signed release installed.
std::int64_t LaunchManager::InstalledRelease() {
    const std::string text = engine::PrefStore::Shared().GetString(kInstalledReleaseKey);
    std::int64_t release = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), release);
    return ec == std::errc() && end == text.data() + text.size() ? release : 0;
}

void LaunchManager::ClearLaunch() { DownLoadManager::Instance()->ClearDown(); }

// Not a plain query: it also sets curType, and the answer is always true.
bool LaunchManager::IsNormalLaunch() {
    curType = LAUNCH_TYPE::NORMAL;
    return true;
}

void LaunchManager::LaunchType() { curType = LAUNCH_TYPE::NORMAL; }

void LaunchManager::Init() { curType = LAUNCH_TYPE::NORMAL; }

// The version from the package's configuration, which can differ from resVersion, the version of
// the list in use.
std::string LaunchManager::GetConfigVersion() const {
    return ResConfig::GetPackageConfigValue<std::string>("versionCode");
}

// Adds the lengths the list gives for finished files. Bytes of a file still being downloaded are
// not included.
std::int64_t LaunchManager::GetFinishLength() const {
    std::int64_t total = 0;
    for (const ResItemTemplate& item : DownLoadManager::Instance()->GetFinishItems()) total += item.length;
    return total;
}
