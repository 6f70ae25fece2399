/*
 * Loads the platform-information resource when the component wakes, with one flag shared by all
 * instances, so that an Awake reached from inside the load stops there.
 */
#include "platform/platform_info.h"

#include "engine/log/log.h"
#include "resload/res_mgr.h"

namespace {
bool gPlacing = false;
}

void PlatformInfo::Awake() { PlaceResource(); }

void PlatformInfo::PlaceResource() {
    if (gPlacing) {
        engine::Log::Error("PlatformInfo: the resource " + RESOURCE_PATH +
                           " holds a PlatformInfo component itself; it is not placed again from its own copy");
        return;
    }
    ResMgr* res = ResMgr::Instance();
    if (!res) return;
    gPlacing = true;
    try {
        res->Load(RESOURCE_PATH, RESOURCE_NAME, [](engine::SceneObject*) {});
    } catch (...) {
        // Cleared before rethrowing, or later placements would be refused too.
        gPlacing = false;
        throw;
    }
    gPlacing = false;
}
