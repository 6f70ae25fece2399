#pragma once
// DownLoadManager: downloads the update list into <writable data folder>/Res/ with up to three
// workers on the thread pool, queues failed files again in further passes, keeps the list of
// finished files in the preference store ("DOWN_FINISH_KEY") so a restarted update skips them,
// reports progress, speed and time left through LaunchManager's notifications, and last of all
// downloads the server's res_list_all.txt over the local one.
//
// Threads: Init, Update and the other operations run on the main thread; the downloads and the
// completion check run on workers. The main thread starts at most one worker per frame, up to
// three; a worker keeps taking files from the queue until it is empty. Failed files are
// queued again by the main thread after a pause (1 s, doubling up to 30 s); from the fifth
// pass on, UpdateFail is raised once so the screen can offer RETRY.
//
// What the workers touch lives in a shared state that outlives this component, so a scene change or ClearDown during a download is safe: the old run is
// aborted and its late results go nowhere. Locks, always taken in this order when nested:
// finished list -> error list -> queue. Byte counts and the worker count are atomics.
//
// The finished list is stored after files finish (at most every 0.1 s, from the main thread),
// on pause, on quit and when the component goes away: a phone kills apps without a quit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "launch/res_item_template.h"

struct ResListTemplate;

class DownLoadManager : public engine::Component {
public:
    static constexpr int maxWorkerTh = 3;  // downloads at a time
    static constexpr int minWorkerTh = 1;
    static constexpr int maxDownNun = 3;  // retry passes before the warning
    static inline const std::string DOWN_FINISH_KEY = "DOWN_FINISH_KEY";
    // Attempts at the final resource list before UpdateFail is raised.
    static constexpr int kListAttempts = 3;
    // Real seconds between stores of the finished list while files arrive.
    static constexpr double kSaveInterval = 0.1;
    // While the workers fetch, an unpaced main loop waits at most this long between frames
    // unless a worker wakes it (progress is then reported at least this often).
    static constexpr double kIdleWhileFetching = 0.01;

    // The stored instance, or a new scene object "DownLoadManager" with one (not kept across
    // scene loads).
    static DownLoadManager* Instance();

    DownLoadManager();
    ~DownLoadManager() override;

    // Starts downloading `resList` from `url` (ends with '/'). The finished list stays: the
    // launch flow has reloaded or cleared it. A list with an unsafe path or lengths that add up
    // past 64 bits is refused whole (UpdateFail); repeats of a path are left out with a log.
    void Init(const std::string& url, const std::vector<ResItemTemplate>& resList);
    // A signed list that was verified (release number `release`): once every file arrived it is
    // installed as these bytes instead of being fetched again, and the release is remembered.
    void SetVerifiedList(std::string text, std::int64_t release);
    void ClearVerifiedList();
    // The server's list as the update check read it: when the list fetched last of all is these
    // same bytes, what they say is taken from `list` instead of being read again.
    void SetCheckedList(std::string text, std::shared_ptr<const ResListTemplate> list);
    // Files of the version in use that the new list drops: taken out of Res by the install,
    // after the switch (with those the installed list names and the new one does not).
    void SetStaleFiles(std::vector<std::string> paths);
    std::vector<ResItemTemplate> GetFinishItems() const;
    // Reloads the finished list from "DOWN_FINISH_KEY"; a broken value is logged and ignored.
    void SetFinishItems();
    void ClearFinishItems();
    // Stops everything and forgets the finished list.
    void ClearDown();
    bool TaskIsBusy() const;

    // Read-outs of the running update.
    bool IsDown() const;
    int NumThreads() const;
    int MaxTaskNum() const;
    int CurDownNum() const;
    std::int64_t CurLength() const;    // bytes of finished files
    std::int64_t CurProgress() const;  // bytes received, counted as they arrive
    std::string SaveRoot() const;
    std::string DownUrl() const;

    // The speed report of a five-second window: `delta` bytes arrived in it, `remaining` bytes
    // are still to come. Speed in bytes per second, seconds left (0 when under 5 bytes came).
    struct SpeedTime {
        int speed;
        int secondsLeft;
    };
    static SpeedTime ComputeSpeedTime(std::int64_t delta, std::int64_t remaining);

    // The speed report's window (main thread only).
    std::int64_t timeLength = 0;
    int curTime = 1000;
    bool isSart = false;

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    struct State;

private:
    void SaveFinishItems();
    void ReportProgress();
    void QueuePendingPass();
    void ReportStoreFailure();

    std::shared_ptr<State> state_;
    std::optional<std::string> verifiedList_;
    std::int64_t verifiedRelease_ = 0;
    std::vector<std::string> staleFiles_;
    std::string checkedText_;
    std::shared_ptr<const ResListTemplate> checkedList_;
    double lastSave_ = -1;
};
