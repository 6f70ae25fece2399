#pragma once
// LaunchManager: the hot-update decision at start. It picks the local resource list (the
// downloaded one unless a newer package was installed over it), fetches the version record
// named by that list, applies the white list, and then either lets the player in, points to a
// new package, or computes the changed files against the server's list and offers them. Every
// decision goes to the loading screen through ShowUi; the download manager reports through the
// other four notifications.
//
// Any failure ends in ShowUi(NONE): the game starts with the content already installed. With
// "updatePublicKey" in the package configuration the server's list must carry a valid signature
// of a release no older than the installed one; a list that does not is refused with RETRY.
// Everything here runs on the main thread; the two checks are routines that poll their request
// once per frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/concurrent_event.h"
#include "launch/launch_style.h"
#include "launch/launch_type.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"

class LaunchManager : public engine::Component {
public:
    static inline const std::string UPDATE_VERSION_CODE = "UPDATE_VERSION_CODE";
    static inline const std::string kVersionTypeKey = "versionType";

    // Process-wide notifications. UpdateSuccess and UpdateFail are raised on a worker thread:
    // their listeners must only record the fact and act on the main thread.
    static inline engine::ConcurrentEvent<LAUNCH_STYLE> ShowUi;
    static inline engine::ConcurrentEvent<float> UpdatePorgress;
    static inline engine::ConcurrentEvent<int, int> UpdateSpeedTime;  // bytes per second, seconds left
    static inline engine::ConcurrentEvent<> UpdateSuccess;
    static inline engine::ConcurrentEvent<> UpdateFail;

    // The stored instance, or a new scene object "LaunchManager" with one (not kept across scene
    // loads: after the game scene is in, a fresh instance starts from the initial values).
    static LaunchManager* Instance();

    LAUNCH_TYPE curType = LAUNCH_TYPE::NORMAL;
    bool isWhite = false;
    std::int64_t maxLength = 0;
    std::vector<ResItemTemplate> updateList;
    std::string curUrl;
    std::string resVersion = "1.0.0";
    std::string noticeContent;

    bool StartLaunch();
    void CheckResVersion();
    void StartUpdate();
    void ClearLaunch();
    bool CheckWhite(const VersionTemplate& record);
    bool IsNormalLaunch();
    void LaunchType();
    void Init();
    bool IsWhite() const { return isWhite; }
    const std::string& GetCurUrl() const { return curUrl; }
    const std::string& GetResVersion() const { return resVersion; }
    std::string GetConfigVersion() const;
    std::int64_t GetMaxLength() const { return maxLength; }
    std::int64_t GetFinishLength() const;

    // True when v1 is newer than v2, part by part as numbers. A part that is not a number, or
    // v2 running out of parts first, is logged ("比较版本出错") and gives false.
    static bool CompareVersion(const std::string& v1, const std::string& v2);

    // The entries of a checked server list (CheckResItems) that are not installed as listed: each
    // path once (its first entry), in list order, where the local list has no entry of that path
    // and MD5. `total` is the sum of their lengths.
    static std::vector<ResItemTemplate> ChangedFiles(const ResListTemplate& local,
                                                     const std::vector<ResItemTemplate>& server, std::int64_t& total);

    // The release number of the newest signed list installed here, 0 when none was.
    static std::int64_t InstalledRelease();

private:
    // A signed list that passed its check: installed as these very bytes once every file arrived.
    struct VerifiedList {
        std::string text;
        std::int64_t release = 0;
    };
    // A signed update that cannot go ahead: logged, RETRY shown, the installed content untouched.
    void FailSignedUpdate(const std::string& why);

    bool OverlayPack(const ResListTemplate& packResList, const ResListTemplate& sdcResList);
    engine::Routine CheckUpdate(ResListTemplate resList);
    engine::Routine CheckResUpdate(std::string url, ResListTemplate resList);
    // Safe paths of the local list that the server's list no longer holds (unsafe ones are logged
    // and left alone), and their removal from the writable Res.
    static std::vector<std::string> StaleFiles(const ResListTemplate& local,
                                               const std::vector<ResItemTemplate>& server);
    static void DeleteStaleFiles(const std::vector<std::string>& stale);

    std::optional<VerifiedList> verifiedList_;
    // The server's list as the check read it (its bytes and what they say), for the download
    // manager: the same bytes fetched again at the end need not be read a second time.
    std::string checkedText_;
    std::shared_ptr<const ResListTemplate> checkedList_;
    // Files the offered update drops: removed by its install, after the switch.
    std::vector<std::string> staleFiles_;
    bool recheck_ = false;
};
