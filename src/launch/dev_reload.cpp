/*
 * Listens for new content releases and has the launch flow install them while the program runs.
 * Start launches a thread running Listen, which leaves the newest release and its log lines in
 * Shared; Update collects them on the main thread. From there Update moves through Idle, Checking
 * and Downloading: Begin starts the launch flow, whose notifications come back as atomics in
 * Shared, and OnInstalled compares the resource lists from before and after and raises Installed.
 * Start has to run before Update has any effect, and OnDestroy ends the thread before it removes
 * the subscriptions.
 */
#include "launch/dev_reload.h"

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "engine/web/http_client.h"
#include "launch/down_load_manager.h"
#include "launch/launch_manager.h"
#include "launch/loading_ui.h"
#include "launch/record_json.h"
#include "resload/file_tool.h"
#include "resload/res_config.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace {

const engine::ProcessReset kDevReloadReset{[] { DevReload::Installed.Clear(); }};

constexpr char kFeedPath[] = ".torvane-dev/release";
// The closing slash keeps the prefix tests in Diff from matching a sibling folder such as
// "LuaOld/".
const std::string kScriptFolder = "Lua/";
const std::string kBundleFolder = "ab/";

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The list the launch flow goes by: the downloaded one when there is one, else the packaged one.
std::optional<ResListTemplate> ListInUse() {
    const std::string path = FileTool::FileCombine(ResConfig::RES_DIC, ResConfig::RES_LIST_FILE);
    std::optional<std::string> text = FileTool::FileReadFormPersistent(path);
    // An empty downloaded list counts as none, so the packaged one is used then too.
    if (!text || text->empty()) text = FileTool::FileReadFormStream(path);
    if (!text || text->empty()) return std::nullopt;
    return ReadRecord<ResListTemplate>(*text);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// What the notification thread hands to the main thread.
struct DevReload::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    std::thread thread;
    // Under lock: the newest release the server named, and lines for the log.
    bool noticed = false;
    std::int64_t release = 0;
    std::string version;
    std::vector<std::pair<engine::LogType, std::string>> lines;

    // Raised from the launch notifications (UpdateSuccess and UpdateFail on a worker).
    std::atomic<int> style{-1};
    // Update reads these two with exchange(false), so one report is acted on once.
    std::atomic<bool> succeeded{false};
    std::atomic<bool> failed{false};

    void Post(engine::LogType type, std::string line) {
        std::lock_guard guard(lock);
        lines.emplace_back(type, std::move(line));
    }
    // Sleeps up to `seconds`, ending early on stop.
    void Pause(int seconds) {
        std::unique_lock guard(lock);
        // The predicate is tested before sleeping as well, so a stop set earlier ends the pause at
        // once.
        wake.wait_for(guard, std::chrono::seconds(seconds), [this] { return stop.load(); });
    }
};

namespace {

// The notification thread: a held request after another; each answer naming a release other
// than the last one is handed over.
void Listen(const std::shared_ptr<DevReload::Shared>& shared, const std::string& url) {
    // Empty until an answer has been accepted; requests up to then carry no query. After release 7
    // the address ends in "?after=7&wait=" and the wait in seconds.
    std::optional<std::int64_t> after;
    int failures = 0;
    while (!shared->stop) {
        std::string request = url;
        if (after) request += "?after=" + std::to_string(*after) + "&wait=" + std::to_string(DevReload::kWaitSeconds);
        engine::HttpOptions options;
        options.connectTimeoutMs = 5000;
        // Fifteen seconds more than the server is asked to hold the request, so an answer sent at
        // the very end of the wait still arrives in time.
        options.totalTimeoutMs = (DevReload::kWaitSeconds + 15) * 1000L;
        options.lowSpeedBytesPerSec = 0;  // a held request is silent by design
        // The stop flag doubles as the abort flag, so OnDestroy does not have to sit out a held
        // request.
        options.abort = &shared->stop;
        const engine::HttpResult answer = engine::HttpClient::Get(request, options);
        // A stopped request comes back as an error; leaving here keeps that from being posted as
        // an outage.
        if (shared->stop) break;
        std::string why = answer.ok ? "" : answer.error;
        std::int64_t release = 0;
        std::string version;
        if (answer.ok) {
            // With exceptions off, malformed text gives a discarded value, which is not an object
            // and so ends in the else branch below.
            const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
            if (body.is_object() && body.contains("release") && body["release"].is_number_integer() &&
                body.contains("version") && body["version"].is_string()) {
                release = body["release"].get<std::int64_t>();
                version = body["version"].get<std::string>();
            } else {
                why = "the answer is not a release notification";
            }
        }
        if (!why.empty()) {
            // Said once per outage; the server may just not be up (or not watching) yet.
            if (failures++ == 0)
                shared->Post(engine::LogType::Warning, "dev reload: no release notification from " + url + " (" + why +
                                                           "); asking again every few seconds");
            // `failures` was already raised above, so the pauses run 1, 2, 3, 4 and then 5 seconds
            // for as long as the outage lasts.
            shared->Pause(std::min(5, failures));
            continue;
        }
        if (failures > 0) shared->Post(engine::LogType::Log, "dev reload: the release notification answers again");
        failures = 0;
        // A held request may end with the release already known, which is not handed over again.
        // The first accepted answer always is, even if its content is already installed; the
        // launch flow then finds nothing new.
        if (!after || release != *after) {
            // The three fields change under one lock, so Update cannot pair one release's number
            // with another's version. A release not yet picked up is overwritten by the newer one.
            std::lock_guard guard(shared->lock);
            shared->noticed = true;
            shared->release = release;
            shared->version = version;
        }
        after = release;
    }
}

}  // namespace

std::string DevReload::FeedUrl(const std::string& recordUrl) {
    const std::size_t scheme = recordUrl.find("://");
    if (scheme == std::string::npos || scheme == 0) return "";
    // The folder is what comes before the query: a slash in it is none of the path's.
    const std::size_t query = recordUrl.find_first_of("?#");
    const std::size_t slash = recordUrl.rfind('/', query == std::string::npos ? std::string::npos : query);
    if (slash < scheme + 3) return query == std::string::npos ? recordUrl + "/" + kFeedPath : "";
    return recordUrl.substr(0, slash + 1) + kFeedPath;
}

// An entry counts as changed when its path and md5 together were not in the old list, which covers
// new files as well as altered ones. Files that were removed are not reported.
DevReload::Change DevReload::Diff(const ResListTemplate& before, const ResListTemplate& after) {
    std::unordered_set<std::string> had;
    for (const ResItemTemplate& item : before.Items()) had.insert(item.path + '\n' + item.md5);
    Change change;
    change.version = after.version;
    for (const ResItemTemplate& item : after.Items()) {
        if (had.count(item.path + '\n' + item.md5)) continue;
        // Scripts keep their full list path, while bundles lose the folder: "ab/ui/x" is reported
        // as "ui/x". Anything else, such as a file under "Lua/" that does not end in ".lua", is
        // left out of the change.
        if (item.path.rfind(kScriptFolder, 0) == 0 && item.path.ends_with(".lua")) change.scripts.push_back(item.path);
        else if (item.path.rfind(kBundleFolder, 0) == 0)
            change.bundles.push_back(item.path.substr(kBundleFolder.size()));
    }
    return change;
}

void DevReload::Start() {
    shared_ = std::make_shared<Shared>();
    std::string url = feedUrl;
    if (url.empty()) {
        const std::optional<ResListTemplate> list = ListInUse();
        url = list ? FeedUrl(list->url) : "";
        if (url.empty()) {
            engine::Log::Error(
                "dev reload: the resource list in use names no version record address to ask beside; "
                "live reload is off");
            // Leaves before listening_ is set and before a thread or subscription exists, so
            // Update returns at once.
            return;
        }
    }
    // The handlers hold Shared weakly: a notification that comes after it is gone does nothing,
    // and a subscription does not keep it alive.
    std::weak_ptr<Shared> weak = shared_;
    showUi_ = LaunchManager::ShowUi.Add([weak](LAUNCH_STYLE style) {
        if (auto s = weak.lock()) s->style = static_cast<int>(style);
    });
    success_ = LaunchManager::UpdateSuccess.Add([weak] {
        if (auto s = weak.lock()) s->succeeded = true;
    });
    fail_ = LaunchManager::UpdateFail.Add([weak] {
        if (auto s = weak.lock()) s->failed = true;
    });
    listening_ = true;
    // The thread owns copies of the pointer and the address, so Listen never reaches into this
    // object.
    shared_->thread = std::thread([shared = shared_, url] { Listen(shared, url); });
    engine::Log::Info("dev reload: waiting for releases at " + url);
}

void DevReload::Update() {
    if (!listening_) return;
    std::vector<std::pair<engine::LogType, std::string>> lines;
    bool noticed = false;
    std::int64_t release = 0;
    std::string version;
    {
        std::lock_guard guard(shared_->lock);
        // Taken out under the lock but written after it, so the listening thread is not held up by
        // logging.
        lines.swap(shared_->lines);
        // `noticed` is never cleared; handled_ is what keeps a release from being taken twice. One
        // that arrives during a check or download stays in Shared until the stage is Idle again.
        if (stage_ == Stage::Idle && shared_->noticed && shared_->release != handled_) {
            noticed = true;
            release = shared_->release;
            version = shared_->version;
        }
    }
    for (const auto& [type, line] : lines) engine::Log::Write(type, line);

    switch (stage_) {
        case Stage::Idle:
            // The launch screen, while it is still up, would act on the launch flow's reports too.
            if (noticed && !engine::FindObjectOfType<LoadingUI>(true)) Begin(release, version);
            break;
        case Stage::Checking: {
            if (!launch_) return Abandon("the update check went with its scene");
            // Takes the latest report and leaves -1, meaning none. WAIT only says that the flow is
            // still busy, so the stage stays as it is.
            const int style = shared_->style.exchange(-1);
            if (style < 0 || style == static_cast<int>(LAUNCH_STYLE::WAIT)) break;
            switch (static_cast<LAUNCH_STYLE>(style)) {
                case LAUNCH_STYLE::UPDATE:
                    engine::Log::Info("dev reload: release " + std::to_string(release_) + " (" + version_ +
                                      "): " + Plural(launch_->updateList.size(), "file", "files") + " to download");
                    // Cleared before StartUpdate: a report left from an earlier run would
                    // otherwise pass for this download's outcome, and clearing afterwards could
                    // lose a quick one.
                    shared_->succeeded = false;
                    shared_->failed = false;
                    launch_->StartUpdate();
                    // Kept so that the Downloading stage can tell when the download manager has
                    // gone.
                    download_ = DownLoadManager::Instance();
                    stage_ = Stage::Downloading;
                    break;
                case LAUNCH_STYLE::NONE:
                    engine::Log::Info("dev reload: release " + std::to_string(release_) +
                                      " brings nothing new for this client");
                    // Without this the next Idle pass would take up the same release again, since
                    // Shared still names it.
                    handled_ = release_;
                    Done();
                    break;
                case LAUNCH_STYLE::RETRY:
                    // The launch flow logged why (a signature that does not verify, an older release).
                    engine::Log::Error("dev reload: release " + std::to_string(release_) +
                                       " was refused; the running content stays");
                    handled_ = release_;
                    Done();
                    break;
                default:
                    engine::Log::Warning("dev reload: release " + std::to_string(release_) +
                                         " offers a new package, which is not taken live; the running content stays");
                    handled_ = release_;
                    Done();
                    break;
            }
            break;
        }
        case Stage::Downloading:
            // Success is tested before the missing manager, so a download that reported its end
            // and then went away still counts as installed.
            if (shared_->succeeded.exchange(false)) {
                OnInstalled();
            } else if (shared_->failed.exchange(false)) {
                engine::Log::Error("dev reload: release " + std::to_string(release_) +
                                   " could not be downloaded and installed (see above); the running content stays");
                if (download_) download_->ClearDown();
                handled_ = release_;
                Done();
            } else if (!download_) {
                Abandon("the download went with its scene");
            }
            break;
    }
}

void DevReload::Begin(std::int64_t release, const std::string& version) {
    release_ = release;
    version_ = version;
    noticed_ = std::chrono::steady_clock::now();
    // Has to be read before the flow runs: once the release is installed, ListInUse returns the
    // new list and there is nothing left to compare with.
    before_ = ListInUse();
    // Drops a style reported before this check; doing so after StartLaunch could throw away the
    // flow's first answer.
    shared_->style = -1;
    engine::Log::Info("dev reload: release " + std::to_string(release) + " (" + version + ") is out; taking it");
    stage_ = Stage::Checking;
    launch_ = LaunchManager::Instance();
    launch_->StartLaunch();
}

void DevReload::OnInstalled() {
    // Files that were found in the package until now may have a downloaded copy from here on.
    FileTool::ForgetAbsolutePaths();
    const std::optional<ResListTemplate> after = ListInUse();
    // If either list could not be read the change names no files, but Installed is still raised,
    // with the version taken from the notification.
    Change change = after && before_ ? Diff(*before_, *after) : Change{};
    change.release = release_;
    if (change.version.empty()) change.version = version_;
    change.takenMs = MsSince(noticed_);
    handled_ = release_;
    // Resets before_, so it must follow Diff. It also comes before Installed is raised, so
    // handlers run with the stage already back at Idle.
    Done();
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", change.takenMs);
    engine::Log::Info("dev reload: release " + std::to_string(change.release) + " (" + change.version +
                      ") installed in " + ms + ": " + Plural(change.scripts.size(), "script", "scripts") + " and " +
                      Plural(change.bundles.size(), "bundle", "bundles") + " changed");
    Installed.Raise(change);
}

void DevReload::Abandon(const std::string& why) {
    // Not handled: the release is taken again once the next scene is in.
    engine::Log::Warning("dev reload: release " + std::to_string(release_) + " not taken yet: " + why);
    Done();
}

// Leaves handled_ to the callers: those finished with a release set it first, while Abandon does
// not and so lets it be taken again.
void DevReload::Done() {
    stage_ = Stage::Idle;
    launch_ = nullptr;
    download_ = nullptr;
    before_.reset();
}

void DevReload::OnDestroy() {
    // Start never ran, so there is nothing to stop.
    if (!shared_) return;
    {
        std::lock_guard guard(shared_->lock);
        // Set under the lock, so it cannot fall between the predicate test in Pause and the sleep,
        // where the notify below would be missed and the join would wait out the pause.
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    if (shared_->thread.joinable()) shared_->thread.join();
    if (listening_) {
        LaunchManager::ShowUi.Remove(showUi_);
        LaunchManager::UpdateSuccess.Remove(success_);
        LaunchManager::UpdateFail.Remove(fail_);
        listening_ = false;
    }
}
