/*
 * Turns each loading-screen state into a fixed spelling; the strings are literals, so callers
 * never free them.
 */
#include "launch/launch_style.h"

const char* LaunchStyleName(LAUNCH_STYLE style) {
    switch (style) {
        case LAUNCH_STYLE::NONE: return "NONE";
        case LAUNCH_STYLE::WAIT: return "WAIT";
        case LAUNCH_STYLE::UPDATE: return "UPDATE";
        case LAUNCH_STYLE::RETRY: return "RETRY";
        case LAUNCH_STYLE::FORCE: return "FORCE";
        case LAUNCH_STYLE::OPTIONS: return "OPTIONS";
    }
    return "?";
}
