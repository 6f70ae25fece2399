#pragma once
// The scripts' analytics facade. No analytics client is connected to this build: every call is
// accepted and does nothing, so no event leaves the device. Init and InitSuperProperties only
// mark the facade as initialised.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "util/singleton.h"

class ThinkingAnalyticsMgr : public Singleton<ThinkingAnalyticsMgr> {
public:
    // The automatic events an analytics service can collect on its own; a bit set.
    enum AUTO_TRACK_EVENTS : int {
        NONE = 0,
        APP_START = 1 << 0,
        APP_END = 1 << 1,
        APP_CRASH = 1 << 4,
        APP_INSTALL = 1 << 5,
        ALL = APP_START | APP_END | APP_CRASH | APP_INSTALL,
    };

    using Values = std::vector<std::any>;
    using Keys = std::vector<std::string>;

    bool isInit = false;

    void Init() { isInit = true; }
    void InitSuperProperties() { isInit = true; }

    void SetSuperProperties(const std::string&, const std::any&) {}
    void SetSuperPropertiesByArray(const Keys&, const Values&) {}
    void Login(const std::string&) {}
    void Logout() {}
    void UserSet(const std::string&, const std::any&) {}
    void UserSetOnce(const std::string&, const std::any&) {}
    void UserSetTime(const std::string&, std::int64_t) {}
    void UserSetOnceTime(const std::string&, std::int64_t) {}
    void UserSetByArray(const Keys&, const Values&) {}
    void UserSetOnceByArray(const Keys&, const Values&) {}
    void UserAdd(const std::string&, int) {}
    void Track(const std::string&, const std::string&, const std::any&) {}
    void TrackList(const std::string&, const std::string&, const Values&) {}
    void TrackByArray(const std::string&, const Keys&, const Values&) {}
    void TrackSetDatas(const Keys&, const Values&) {}
    void TrackSet(const std::string&, const std::any&) {}
    void TrackSetList(const std::string&, const Values&) {}
    void TrackUp(const std::string&) {}
    void EnableAutoTrack(int /*AUTO_TRACK_EVENTS*/) {}
};
