#include "launch/down_load_manager.h"

#include "engine/core/engine.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/thread_pool.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "engine/prefs/pref_store.h"
#include "launch/down_unit.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_install.h"
#include "launch/res_list_template.h"
#include "launch/res_path.h"
#include "resload/res_config.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace fs = std::filesystem;

// Everything a download worker touches. One per run (Init); ClearDown and a new Init abort the
// old run, whose workers then finish into a state nobody reads.
struct DownLoadManager::State {
    std::string saveRoot;
    std::string downUrl;
    std::string writableFolder;
    std::string stagingRoot;              // files arrive here and wait for the install
    std::vector<std::string> paths;       // of the update list, for the install
    std::vector<std::string> staleFiles;  // taken out of Res after the switch
    std::atomic<int> numThreads{0};
    std::atomic<std::int64_t> curLength{0};
    std::atomic<std::int64_t> curProgress{0};
    std::atomic<bool> isDown{false};
    std::atomic<bool> abort{false};
    std::atomic<bool> finishDirty{false};  // finishItems changed since the last store
    // A file could not be stored (full disk, read-only folder): the run stops and the main
    // thread reports it once the workers are gone. The file's path is in storeFailedAt.
    std::atomic<bool> storeFailed{false};

    // Lock order when nested: finishLock -> errorLock -> queueLock.
    mutable std::mutex finishLock;
    std::vector<ResItemTemplate> finishItems;
    int maxTaskNum = 0;
    int curDownNum = 0;
    int doneCount = 0;         // entries of this update list that are finished
    bool listStarted = false;  // the final list download has begun
    // The files of the pass that just ended, waiting for the main thread to queue them again
    // once the pause before the next pass is over.
    bool passPending = false;
    std::vector<ResItemTemplate> pendingPass;

    // Main thread only: the pacing of repeated passes and the one failure report.
    int pausedPasses = 0;
    double passDueAt = -1;
    bool failRaised = false;

    std::mutex errorLock;
    std::vector<ResItemTemplate> errorItems;
    std::string storeFailedAt;     // under errorLock: what failed, with the path
    std::int64_t totalLength = 0;  // of the update list, for the room it needs
    bool storeReported = false;    // main thread only

    std::mutex queueLock;
    std::deque<ResItemTemplate> downItems;

    // Set for a signed update: the list to install, already verified.
    std::optional<std::string> verifiedList;
    std::int64_t verifiedRelease = 0;
    // The list as the update check read it (may be unset).
    std::string checkedText;
    std::shared_ptr<const ResListTemplate> checkedList;
};

namespace {

using State = DownLoadManager::State;

engine::Ref<DownLoadManager> gInstance;

// The main thread idles between frames while the workers fetch (see Update); what it must act
// on wakes it.
void WakeMainThread() { engine::MainThreadQueue::Shared().Wake(); }

bool SameFile(const ResItemTemplate& a, const ResItemTemplate& b) {
    return a.path == b.path && a.name == b.name && a.md5 == b.md5;
}

// A finished entry counts only while its file is still there as it arrived: a package laid over
// the old downloads, or a cleaned folder, must not leave holes in the next update.
bool StillInPlace(const State& s, const ResItemTemplate& item) {
    std::error_code ec;
    const auto size = fs::file_size(s.stagingRoot + item.path, ec);
    return !ec && static_cast<std::int64_t>(size) == item.length;
}

// Queues one pass; true when it is past the retries the warning allows. Called with finishLock
// held.
bool AddDownTask(State& s, const std::vector<ResItemTemplate>& list) {
    const bool pastRetries = s.curDownNum >= DownLoadManager::maxDownNun + 1;
    if (pastRetries) engine::Log::Error("已经尝试过3次重新下载还是下载失败");
    std::vector<ResItemTemplate> queued;
    for (const ResItemTemplate& item : list) {
        const auto done = std::find_if(s.finishItems.begin(), s.finishItems.end(),
                                       [&](const ResItemTemplate& f) { return SameFile(f, item); });
        if (done != s.finishItems.end() && StillInPlace(s, *done)) {
            s.curLength += done->length;
            ++s.doneCount;
            continue;
        }
        queued.push_back(item);
    }
    {
        std::lock_guard queue(s.queueLock);
        for (ResItemTemplate& item : queued) s.downItems.push_back(std::move(item));
    }
    s.curDownNum += 1;
    return pastRetries;
}

enum class Next { Nothing, DownloadList };

// The completion check. Called with finishLock held.
Next CheckComplete(State& s) {
    if (s.listStarted) return Next::Nothing;
    if (s.doneCount >= s.maxTaskNum) {
        engine::Log::Error("下载完成");
        s.listStarted = true;
        return Next::DownloadList;
    }
    std::vector<ResItemTemplate> retry;
    {
        std::lock_guard errors(s.errorLock);
        if (s.doneCount + static_cast<int>(s.errorItems.size()) != s.maxTaskNum) return Next::Nothing;
        retry.swap(s.errorItems);
    }
    engine::Log::Error("下载完成,但有错误需要重新下载");
    // Not queued at once: a file that keeps failing would be asked for again and again without
    // a breath. The main thread queues the pass after a pause (DownLoadManager::Update).
    s.pendingPass = std::move(retry);
    s.passPending = true;
    return Next::Nothing;
}

// Sleeps up to `seconds`, ending early when the run is aborted.
void Pause(const State& s, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!s.abort && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The list `text` as a list (the one the update check read when it is the same bytes); null
// with the reason when it is none.
std::shared_ptr<const ResListTemplate> ListOf(const State& s, const std::string& text, std::string& why) {
    if (s.checkedList && text == s.checkedText) return s.checkedList;
    auto list = ReadRecord<ResListTemplate>(text, &why);
    if (list && !list->res_list) why = "it has no \"res_list\"";
    if (!list || !list->res_list) return nullptr;
    return std::make_shared<const ResListTemplate>(std::move(*list));
}

// The downloaded list in `file`, read as a list (into `list`); false with the reason when it is
// none.
bool ReadResourceList(const State& s, const std::string& file, std::shared_ptr<const ResListTemplate>& list,
                      std::string& why) {
    std::string text;
    if (!engine::ReadWholeFile(file, text, &why)) return false;
    list = ListOf(s, text, why);
    if (!list) {
        why = "the downloaded resource list is not valid: " + why;
        return false;
    }
    return true;
}

// Stops the run after a failure to store what arrived; the main thread reports it once the
// workers are gone (DownLoadManager::Update).
void StoreFailure(State& s, const std::string& why) {
    {
        std::lock_guard errors(s.errorLock);
        if (s.storeFailedAt.empty()) s.storeFailedAt = why;
    }
    s.storeFailed = true;
    s.abort = true;
    WakeMainThread();
}

// What the install takes out of Res after the switch: the files the launch flow found dropped,
// and those the installed (writable) list names, all less what the `incoming` list holds.
std::vector<std::string> StalePaths(const State& s, const ResListTemplate& incoming) {
    std::unordered_set<std::string> keep;
    for (const ResItemTemplate& item : incoming.Items()) keep.insert(item.path);
    std::vector<std::string> candidates = s.staleFiles;
    std::string text;
    const std::string installedList = s.saveRoot + ResConfig::RES_LIST_FILE;
    if (fs::exists(installedList) && engine::ReadWholeFile(installedList, text))
        if (const auto installed = ReadRecord<ResListTemplate>(text))
            for (const ResItemTemplate& item : installed->Items())
                if (IsSafeResPath(item.path)) candidates.push_back(item.path);
    std::vector<std::string> stale;
    std::unordered_set<std::string> seen;
    for (std::string& path : candidates)
        if (!keep.count(path) && seen.insert(path).second) stale.push_back(std::move(path));
    return stale;
}

// The verified list goes in as the bytes that were checked: fetching it again would install
// whatever the server answers the second time.
bool StageVerifiedList(const State& s, std::string& why) {
    const std::string target = s.stagingRoot + ResConfig::RES_LIST_FILE;
    std::error_code ec;
    fs::create_directories(s.stagingRoot, ec);
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        why = "cannot create " + target + ": " + std::strerror(errno);
        return false;
    }
    const std::string& text = *s.verifiedList;
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    const int error = errno;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        fs::remove(target, ec);
        why = "cannot write " + target + " (" + std::to_string(text.size()) + " bytes): " + std::strerror(error);
        return false;
    }
    return true;
}

// The last step, on a worker, once every file is staged: the list (staged as `incoming`) joins
// them and all of it goes into Res in one journaled install, the list last. An interrupted
// update leaves the old version whole, and the next start computes the update again.
void Install(const std::shared_ptr<State>& s, const ResListTemplate& incoming) {
    std::string why;
    ResInstall install(s->writableFolder);
    std::vector<std::string> files = s->paths;
    files.push_back(ResConfig::RES_LIST_FILE);
    if (install.Install(files, StalePaths(*s, incoming), why)) {
        if (s->verifiedList)
            engine::PrefStore::Shared().SetString(kInstalledReleaseKey, std::to_string(s->verifiedRelease));
        s->isDown = false;
        LaunchManager::UpdateSuccess.Raise();
        WakeMainThread();
        return;
    }
    StoreFailure(*s, "the update is not installed: " + why);
}

void DownResList(const std::shared_ptr<State>& s) {
    if (s->verifiedList) {
        std::string why;
        if (s->abort) return;
        const auto incoming = ListOf(*s, *s->verifiedList, why);
        if (!incoming) StoreFailure(*s, "the verified resource list cannot be read: " + why);  // not reached
        else if (StageVerifiedList(*s, why)) Install(s, *incoming);
        else StoreFailure(*s, why);
        return;
    }
    ResItemTemplate list;
    list.path = ResConfig::RES_LIST_FILE;
    list.name = ResConfig::RES_LIST_FILE;
    for (int attempt = 1; attempt <= DownLoadManager::kListAttempts && !s->abort; ++attempt) {
        DownUnit unit(s->stagingRoot, s->downUrl);
        unit.abort = &s->abort;
        // No MD5 to check it by: at least it must be a list, or the next start could not read it.
        std::shared_ptr<const ResListTemplate> incoming;
        unit.Verify = [&s, &incoming](const std::string& file, std::string& why) {
            return ReadResourceList(*s, file, incoming, why);
        };
        if (unit.DowonLoad(list)) {
            if (!s->abort) Install(s, *incoming);
            return;
        }
        if (unit.StoreFailed()) return StoreFailure(*s, unit.LastError());
        if (attempt < DownLoadManager::kListAttempts) Pause(*s, 1.0);
    }
    if (s->abort) return;
    engine::Log::Error("the resource list " + s->downUrl + ResConfig::RES_LIST_FILE +
                       " could not be fetched and stored; the update is not complete");
    s->isDown = false;
    LaunchManager::UpdateFail.Raise();
    WakeMainThread();
}

void StartListDownload(const std::shared_ptr<State>& s) {
    s->numThreads++;
    engine::ThreadPool::Shared().Enqueue([s] {
        DownResList(s);
        s->numThreads--;
        WakeMainThread();
    });
}

void TaskError(State& s, const ResItemTemplate& item) {
    std::lock_guard errors(s.errorLock);
    s.errorItems.push_back(item);
}

void TaskFinish(const std::shared_ptr<State>& s, const ResItemTemplate& item, bool failed) {
    Next next;
    {
        std::lock_guard finish(s->finishLock);
        if (!failed) {
            s->finishItems.push_back(item);
            s->curLength += item.length;
            ++s->doneCount;
            s->finishDirty = true;
        }
        next = CheckComplete(*s);
    }
    // The list is fetched on this worker, outside the lock: nothing else is left to finish.
    if (next == Next::DownloadList) DownResList(s);
}

// A worker is counted before it is queued, so TaskIsBusy holds at once. A worker
// that finished its file takes the next one from the queue itself: waiting for the next frame
// to hand it over would cap an update at one file per frame (sixty small files a second).
void DispatchOneTask(const std::shared_ptr<State>& s, ResItemTemplate item) {
    s->numThreads++;
    engine::ThreadPool::Shared().Enqueue([s, item = std::move(item)] {
        struct Leave {
            State& s;
            ~Leave() {
                s.numThreads--;
                WakeMainThread();
            }
        } leave{*s};
        DownUnit unit(s->stagingRoot, s->downUrl);
        unit.abort = &s->abort;
        unit.Error = [&s](const ResItemTemplate& i) { TaskError(*s, i); };
        unit.Finish = [&s](const ResItemTemplate& i, bool failed) { TaskFinish(s, i, failed); };
        unit.Progress = [&s](std::int64_t n) { s->curProgress += n; };
        // A file that cannot be stored stops the whole run: every other file would fail the same
        // way, and the partial bytes only take more of the room that is missing.
        const auto stored = [&s, &unit](const ResItemTemplate& i) {
            if (!unit.StoreFailed()) return true;
            StoreFailure(*s, unit.LastError() + " (" + i.path + ")");
            return false;
        };
        unit.DowonLoad(item);
        if (!stored(item)) return;
        while (!s->abort) {
            ResItemTemplate next;
            {
                std::lock_guard queue(s->queueLock);
                if (s->downItems.empty()) break;
                next = std::move(s->downItems.front());
                s->downItems.pop_front();
            }
            unit.DowonLoad(next);
            if (!stored(next)) return;
        }
    });
}

// Bytes the queued files still need on disk: their lengths less what their partial files
// already hold. Called with finishLock and queueLock held.
std::int64_t BytesStillNeeded(const State& s) {
    std::int64_t needed = 0;
    for (const ResItemTemplate& item : s.downItems) {
        // A file that cannot go on from a partial file (a small one) needs all of its bytes.
        if (!DownUnit::Resumes(item)) {
            needed += item.length;
            continue;
        }
        std::error_code ec;
        const auto partial = fs::file_size(s.stagingRoot + item.path + DownUnit::kPartialSuffix, ec);
        needed += std::max<std::int64_t>(0, item.length - (ec ? 0 : static_cast<std::int64_t>(partial)));
    }
    return needed;
}

// Free bytes for this process in `folder` (or the nearest folder above it that exists); -1 when
// the system cannot tell.
std::int64_t FreeBytes(const std::string& folder) {
    std::error_code ec;
    fs::path at = folder;
    while (!at.empty() && !fs::exists(at, ec)) at = at.parent_path();
    const fs::space_info space = fs::space(at.empty() ? fs::path(".") : at, ec);
    if (ec) return -1;
    return static_cast<std::int64_t>(
        std::min<std::uintmax_t>(space.available, std::numeric_limits<std::int64_t>::max()));
}

// The pause before the next pass: 1 s after the first failed pass, doubling up to 30 s.
double PassPause(int pausedBefore) { return std::min(30.0, static_cast<double>(1 << std::min(pausedBefore, 5))); }

int ClampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

DownLoadManager::DownLoadManager() : state_(std::make_shared<State>()) {}

DownLoadManager::~DownLoadManager() { state_->abort = true; }

DownLoadManager* DownLoadManager::Instance() {
    if (!gInstance) {
        engine::SceneObject* holder = engine::SceneObject::Create("DownLoadManager");
        gInstance = holder->AddComponent<DownLoadManager>();
    }
    return gInstance.Get();
}

void DownLoadManager::Init(const std::string& url, const std::vector<ResItemTemplate>& resList) {
    auto next = std::make_shared<State>();
    {
        std::lock_guard finish(state_->finishLock);
        next->finishItems = state_->finishItems;
    }
    state_->abort = true;  // a run still going would race this one for the same files
    state_ = next;
    timeLength = 0;  // the byte count starts again with the run
    State& s = *state_;
    s.verifiedList = verifiedList_;
    s.verifiedRelease = verifiedRelease_;
    s.checkedText = checkedText_;
    s.checkedList = checkedList_;
    s.staleFiles = staleFiles_;
    s.downUrl = url;
    s.writableFolder = engine::Paths::WritableDataFolder();
    s.saveRoot = s.writableFolder + "/" + ResConfig::RES_DIC + "/";
    s.stagingRoot = ResInstall(s.writableFolder).StagingRoot();

    // A list the client must refuse is not downloaded at all: leaving an entry out would
    // install the list as if that file had arrived.
    std::string why;
    if (!CheckResItems(resList, &why)) {
        engine::Log::Error("the update list is not valid, nothing is downloaded: " + why);
        LaunchManager::UpdateFail.Raise();
        return;
    }
    const std::vector<ResItemTemplate> list = FirstOfEachPath(resList, "download of");
    for (const ResItemTemplate& item : list) {
        s.paths.push_back(item.path);
        s.totalLength += item.length;
    }

    Next after;
    std::int64_t needed = 0;
    {
        std::lock_guard finish(s.finishLock);
        s.maxTaskNum = static_cast<int>(list.size());
        AddDownTask(s, list);
        std::lock_guard queue(s.queueLock);
        needed = BytesStillNeeded(s);
    }
    // A disk that cannot hold the update fails it before the first byte: the download would
    // only fill it and then fail all the same.
    const std::int64_t free = FreeBytes(s.writableFolder);
    if (free >= 0 && needed > free) {
        engine::Log::Error("not enough room for the update in " + s.writableFolder + ": it needs " +
                           std::to_string(needed) + " more bytes, " + std::to_string(free) + " are free");
        LaunchManager::UpdateFail.Raise();
        return;
    }
    {
        std::lock_guard finish(s.finishLock);
        s.isDown = true;
        // Every entry may have arrived in an earlier run: then no worker would ever run the check.
        after = CheckComplete(s);
    }
    if (after == Next::DownloadList) StartListDownload(state_);
}

void DownLoadManager::SetVerifiedList(std::string text, std::int64_t release) {
    verifiedList_ = std::move(text);
    verifiedRelease_ = release;
}

void DownLoadManager::SetStaleFiles(std::vector<std::string> paths) { staleFiles_ = std::move(paths); }

void DownLoadManager::SetCheckedList(std::string text, std::shared_ptr<const ResListTemplate> list) {
    checkedText_ = std::move(text);
    checkedList_ = std::move(list);
}

void DownLoadManager::ClearVerifiedList() {
    verifiedList_.reset();
    verifiedRelease_ = 0;
}

std::vector<ResItemTemplate> DownLoadManager::GetFinishItems() const {
    std::lock_guard finish(state_->finishLock);
    return state_->finishItems;
}

void DownLoadManager::SetFinishItems() {
    std::vector<ResItemTemplate> restored;
    const std::string text = engine::PrefStore::Shared().GetString(DOWN_FINISH_KEY);
    if (!text.empty()) {
        std::string error;
        if (auto items = ReadRecord<std::vector<ResItemTemplate>>(text, &error)) restored = std::move(*items);
        else engine::Log::Error("parse json error <==> " + error);
    }
    std::lock_guard finish(state_->finishLock);
    state_->finishItems = std::move(restored);
}

void DownLoadManager::ClearFinishItems() {
    {
        std::lock_guard finish(state_->finishLock);
        state_->finishItems.clear();
        state_->finishDirty = false;
    }
    engine::PrefStore::Shared().SetString(DOWN_FINISH_KEY, "");
}

void DownLoadManager::ClearDown() {
    state_->abort = true;
    state_ = std::make_shared<State>();
    engine::PrefStore::Shared().SetString(DOWN_FINISH_KEY, "");
}

bool DownLoadManager::TaskIsBusy() const { return state_->numThreads >= maxWorkerTh; }
bool DownLoadManager::IsDown() const { return state_->isDown; }
int DownLoadManager::NumThreads() const { return state_->numThreads; }
std::int64_t DownLoadManager::CurLength() const { return state_->curLength; }
std::int64_t DownLoadManager::CurProgress() const { return state_->curProgress; }
std::string DownLoadManager::SaveRoot() const { return state_->saveRoot; }
std::string DownLoadManager::DownUrl() const { return state_->downUrl; }

int DownLoadManager::MaxTaskNum() const {
    std::lock_guard finish(state_->finishLock);
    return state_->maxTaskNum;
}

int DownLoadManager::CurDownNum() const {
    std::lock_guard finish(state_->finishLock);
    return state_->curDownNum;
}

void DownLoadManager::Update() {
    State& s = *state_;
    if (s.storeFailed && !s.storeReported && s.numThreads == 0) ReportStoreFailure();
    if (s.isDown && !s.abort) {
        QueuePendingPass();
        bool dispatched = false;
        {
            std::lock_guard queue(s.queueLock);
            if (!s.downItems.empty() && s.numThreads < maxWorkerTh) {
                ResItemTemplate item = std::move(s.downItems.front());
                s.downItems.pop_front();
                DispatchOneTask(state_, std::move(item));
                dispatched = true;
            }
        }
        if (LaunchManager::UpdatePorgress.HasListeners()) ReportProgress();
        // The workers take the queued files themselves: until one of them ends (or the next
        // progress report is due) the main thread has nothing to do here, and an unpaced loop
        // spinning meanwhile only takes a processor from them.
        if (!dispatched) engine::Engine::Get().IdleUntilWoken(kIdleWhileFetching);
    }
    const double now = engine::Engine::Get().RealTime();
    if (s.finishDirty && (lastSave_ < 0 || now - lastSave_ >= kSaveInterval)) {
        lastSave_ = now;
        SaveFinishItems();
    }
}

void DownLoadManager::ReportStoreFailure() {
    State& s = *state_;
    s.storeReported = true;
    std::string why;
    {
        std::lock_guard errors(s.errorLock);
        why = s.storeFailedAt;
    }
    // Nothing went into Res. The staged files go, so that the room they took is free again and
    // the next attempt starts from a clean folder.
    ResInstall(s.writableFolder).ClearStaging();
    ClearFinishItems();
    s.isDown = false;
    const std::int64_t free = FreeBytes(s.writableFolder);
    engine::Log::Error("the update could not be stored: " + why + "; it needs " + std::to_string(s.totalLength) +
                       " bytes in " + s.writableFolder + ", " + (free >= 0 ? std::to_string(free) : std::string("?")) +
                       " are free; the installed content is unchanged");
    LaunchManager::UpdateFail.Raise();
}

void DownLoadManager::QueuePendingPass() {
    State& s = *state_;
    bool pastRetries = false;
    {
        std::lock_guard finish(s.finishLock);
        if (!s.passPending) return;
        const double now = engine::Engine::Get().RealTime();
        if (s.passDueAt < 0) s.passDueAt = now + PassPause(s.pausedPasses);
        if (now < s.passDueAt) return;
        s.passDueAt = -1;
        ++s.pausedPasses;
        s.passPending = false;
        pastRetries = AddDownTask(s, s.pendingPass);
        s.pendingPass.clear();
    }
    // From the warning on the screen offers RETRY (which starts a pass at once); the passes go
    // on meanwhile, so a server that comes back still completes the update by itself.
    if (pastRetries && !s.failRaised) {
        s.failRaised = true;
        LaunchManager::UpdateFail.Raise();
    }
}

void DownLoadManager::ReportProgress() {
    State& s = *state_;
    const std::int64_t maxLength = LaunchManager::Instance()->maxLength;
    const std::int64_t curLength = s.curLength;
    // Nothing to download counts as all of it.
    const float progress = maxLength > 0 ? static_cast<float>(curLength) / static_cast<float>(maxLength) : 1.0f;
    LaunchManager::UpdatePorgress.Raise(progress);

    const int t = static_cast<int>(engine::Engine::Get().GameTime());
    if ((isSart && t % 5 != 0) || t == curTime) return;
    const std::int64_t curProgress = s.curProgress;
    const SpeedTime report = ComputeSpeedTime(curProgress - timeLength, maxLength - curLength);
    if (LaunchManager::UpdateSpeedTime.HasListeners())
        LaunchManager::UpdateSpeedTime.Raise(report.speed, report.secondsLeft);
    isSart = true;
    curTime = t;
    timeLength = curProgress;
}

DownLoadManager::SpeedTime DownLoadManager::ComputeSpeedTime(std::int64_t delta, std::int64_t remaining) {
    // 64-bit arithmetic, clamped for the report: an update past 2 GiB must not wrap around.
    const std::int64_t speed = std::max<std::int64_t>(0, delta) / 5;
    const std::int64_t left = delta < 5 ? 0 : std::max<std::int64_t>(0, remaining) / speed;
    return {ClampToInt(speed), ClampToInt(left)};
}

void DownLoadManager::SaveFinishItems() {
    try {
        state_->finishDirty = false;
        engine::PrefStore::Shared().SetString(DOWN_FINISH_KEY, WriteRecord(GetFinishItems()));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("保存失败") + e.what());
    }
}

void DownLoadManager::OnApplicationPause(bool paused) {
    if (paused) SaveFinishItems();
}

void DownLoadManager::OnApplicationQuit() { SaveFinishItems(); }

void DownLoadManager::OnDestroy() {
    if (state_->finishDirty) SaveFinishItems();
    state_->abort = true;
}
