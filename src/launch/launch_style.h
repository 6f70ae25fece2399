#pragma once
// The loading screen's states, as the launch flow reports them through LaunchManager::ShowUi.

#include <cstdint>

enum class LAUNCH_STYLE : std::int32_t {
    NONE = 0,     // enter the game
    WAIT = 1,     // checking, no button
    UPDATE = 2,   // update found: sizes and one confirm button
    RETRY = 3,    // one confirm button that restarts the download
    FORCE = 4,    // one confirm button that opens the package page
    OPTIONS = 5,  // confirm (open the package page) and cancel (enter the game)
};

// "NONE", "WAIT", ...; "?" for a value outside the list.
const char* LaunchStyleName(LAUNCH_STYLE style);
