#include "launch/down_load_manager.h"

#include "engine/core/engine.h"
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
#include "launch/res_list_template.h"
#include "launch/res_path.h"
#include "resload/res_config.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

// Everything a download worker touches. One per run (Init); ClearDown and a new Init abort the
// old run, whose workers then finish into a state nobody reads.
struct DownLoadManager::State {
    std::string saveRoot;
    std::string downUrl;
    std::atomic<int> numThreads{0};
    std::atomic<std::int64_t> curLength{0};
    std::atomic<std::int64_t> curProgress{0};
    std::atomic<bool> isDown{false};
    std::atomic<bool> abort{false};
    std::atomic<bool> finishDirty{false};  // finishItems changed since the last store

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

    std::mutex queueLock;
    std::deque<ResItemTemplate> downItems;

    // Set for a signed update: the list to install, already verified.
    std::optional<std::string> verifiedList;
    std::int64_t verifiedRelease = 0;
};

namespace {

using State = DownLoadManager::State;

engine::Ref<DownLoadManager> gInstance;

bool SameFile(const ResItemTemplate& a, const ResItemTemplate& b) {
    return a.path == b.path && a.name == b.name && a.md5 == b.md5;
}

// A finished entry counts only while its file is still there as it arrived: a package laid over
// the old downloads, or a cleaned folder, must not leave holes in the next update.
bool StillInPlace(const State& s, const ResItemTemplate& item) {
    std::error_code ec;
    const auto size = fs::file_size(s.saveRoot + item.path, ec);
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
    while (!s.abort && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool IsResourceList(const std::string& file, std::string& why) {
    std::string text;
    if (!engine::ReadWholeFile(file, text, &why)) return false;
    const auto list = ReadRecord<ResListTemplate>(text, &why);
    if (list && !list->res_list) why = "it has no \"res_list\"";
    if (!list || !list->res_list) {
        why = "the downloaded resource list is not valid: " + why;
        return false;
    }
    return true;
}

// The last step, on a worker: the local list is replaced only now, after every file
// arrived, so an interrupted update leaves the old list and the next start computes it again.
// The verified list goes in as the bytes that were checked: fetching it again would install
// whatever the server answers the second time.
bool InstallVerifiedList(const State& s, std::string& why) {
    const std::string target = s.saveRoot + ResConfig::RES_LIST_FILE;
    const std::string temp = target + ".temp";
    std::error_code ec;
    fs::create_directories(s.saveRoot, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(s.verifiedList->data(), static_cast<std::streamsize>(s.verifiedList->size()));
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            why = "cannot write " + temp;
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        why = "cannot move " + temp + " into place: " + ec.message();
        return false;
    }
    engine::PrefStore::Shared().SetString(kInstalledReleaseKey, std::to_string(s.verifiedRelease));
    return true;
}

void DownResList(const std::shared_ptr<State>& s) {
    if (s->verifiedList) {
        std::string why;
        if (s->abort) return;
        s->isDown = false;
        if (InstallVerifiedList(*s, why)) {
            LaunchManager::UpdateSuccess.Raise();
        } else {
            engine::Log::Error("the update is not complete: " + why);
            LaunchManager::UpdateFail.Raise();
        }
        return;
    }
    ResItemTemplate list;
    list.path = ResConfig::RES_LIST_FILE;
    list.name = ResConfig::RES_LIST_FILE;
    for (int attempt = 1; attempt <= DownLoadManager::kListAttempts && !s->abort; ++attempt) {
        DownUnit unit(s->saveRoot, s->downUrl);
        unit.abort = &s->abort;
        // No MD5 to check it by: at least it must be a list, or the next start could not read it.
        unit.Verify = IsResourceList;
        if (unit.DowonLoad(list)) {
            s->isDown = false;
            LaunchManager::UpdateSuccess.Raise();
            return;
        }
        if (attempt < DownLoadManager::kListAttempts) Pause(*s, 1.0);
    }
    if (s->abort) return;
    engine::Log::Error("the resource list " + s->downUrl + ResConfig::RES_LIST_FILE + " failed " +
                       std::to_string(DownLoadManager::kListAttempts) + " times; the update is not complete");
    s->isDown = false;
    LaunchManager::UpdateFail.Raise();
}

void StartListDownload(const std::shared_ptr<State>& s) {
    s->numThreads++;
    engine::ThreadPool::Shared().Enqueue([s] {
        DownResList(s);
        s->numThreads--;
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
            ~Leave() { s.numThreads--; }
        } leave{*s};
        DownUnit unit(s->saveRoot, s->downUrl);
        unit.abort = &s->abort;
        unit.Error = [&s](const ResItemTemplate& i) { TaskError(*s, i); };
        unit.Finish = [&s](const ResItemTemplate& i, bool failed) { TaskFinish(s, i, failed); };
        unit.Progress = [&s](std::int64_t n) { s->curProgress += n; };
        unit.DowonLoad(item);
        while (!s->abort) {
            ResItemTemplate next;
            {
                std::lock_guard queue(s->queueLock);
                if (s->downItems.empty()) break;
                next = std::move(s->downItems.front());
                s->downItems.pop_front();
            }
            unit.DowonLoad(next);
        }
    });
}

// The pause before the next pass: 1 s after the first failed pass, doubling up to 30 s.
double PassPause(int pausedBefore) { return std::min(30.0, static_cast<double>(1 << std::min(pausedBefore, 5))); }

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
    s.downUrl = url;
    s.saveRoot = engine::Paths::WritableDataFolder() + "/" + ResConfig::RES_DIC + "/";

    // A list the client must refuse is not downloaded at all: leaving an entry out would
    // install the list as if that file had arrived.
    std::string why;
    if (!CheckResItems(resList, &why)) {
        engine::Log::Error("the update list is not valid, nothing is downloaded: " + why);
        LaunchManager::UpdateFail.Raise();
        return;
    }
    const std::vector<ResItemTemplate> list = FirstOfEachPath(resList, "download of");

    Next after;
    {
        std::lock_guard finish(s.finishLock);
        s.maxTaskNum = static_cast<int>(list.size());
        AddDownTask(s, list);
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
        if (auto items = ReadRecord<std::vector<ResItemTemplate>>(text, &error))
            restored = std::move(*items);
        else
            engine::Log::Error("parse json error <==> " + error);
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
    if (s.isDown) {
        QueuePendingPass();
        {
            std::lock_guard queue(s.queueLock);
            if (!s.downItems.empty() && s.numThreads < maxWorkerTh) {
                ResItemTemplate item = std::move(s.downItems.front());
                s.downItems.pop_front();
                DispatchOneTask(state_, std::move(item));
            }
        }
        if (LaunchManager::UpdatePorgress.HasListeners()) ReportProgress();
    }
    const double now = engine::Engine::Get().RealTime();
    if (s.finishDirty && (lastSave_ < 0 || now - lastSave_ >= kSaveInterval)) {
        lastSave_ = now;
        SaveFinishItems();
    }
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
    if (LaunchManager::UpdateSpeedTime.HasListeners()) LaunchManager::UpdateSpeedTime.Raise(report.speed, report.secondsLeft);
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
