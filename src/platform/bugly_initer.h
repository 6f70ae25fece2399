#pragma once
// Starts the crash-reporting client: which severities it reports on its own, the handler for
// uncaught exceptions and fatal signals, the scene number of its reports, and the player's user
// id once the scripts know it. The application id is the deployment setting "buglyAppId".

#include <string>

#include "util/singleton.h"

class BuglyIniter : public Singleton<BuglyIniter> {
public:
    static inline const std::string kAppIdSetting = "buglyAppId";
    static constexpr int kSceneNumber = 3450;

    // Safe to call again: the steps simply repeat.
    void Init();
    void SetUserID(const std::string& id);
    // The debug GUI in gray with 20-point labels and buttons.
    void StyledGUI();
};
