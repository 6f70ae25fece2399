/*
 * Applies the dev server's releases to the running game at two moments. When DevReload reports an
 * installed release, its changed scripts run again at once, while its changed bundles are
 * collected in a pending list. The next scene load makes the bundle manager forget the listed ones
 * and empties the list, so several releases between two scenes add up to one refresh.
 */
#include "app/dev_mode.h"

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "launch/dev_reload.h"
#include "lua/lua_mgr.h"
#include "lua/script_reload.h"
#include "resload/load_ab_mgr.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kScriptManifestBundle = "lua_list.ab";

engine::Ref<DevReload> gDevReload;
std::vector<std::string> gPendingBundles;  // installed, read anew at the next scene load

// Clearing the reference also reopens the guard in StartDevMode, so a later call sets everything
// up again.
const engine::ProcessReset kDevModeReset{[] {
    gDevReload.Reset();
    gPendingBundles.clear();
}};

std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

// Sorts a release's bundles: for lua_list.ab, ui.ab and a ui.ab already pending, manifest becomes
// true and the pending list stays as it was, since a name is kept only once.
void Apply(const DevReload::Change& change) {
    bool manifest = false;
    for (const std::string& bundle : change.bundles) {
        if (bundle == kScriptManifestBundle)
            manifest = true;  // the script list: scripts came or went, they are taken now
        else if (std::find(gPendingBundles.begin(), gPendingBundles.end(), bundle) == gPendingBundles.end())
            gPendingBundles.push_back(bundle);
    }
    // The bundle manifest only names bundles and scenes: read at once, a scene the release
    // added can be loaded by name right away.
    if (std::find(change.bundles.begin(), change.bundles.end(), "ab") != change.bundles.end())
        if (LoadABMgr* bundles = LoadABMgr::Instance()) bundles->ForgetBundles({"ab"});
    std::string line = "dev reload: release " + std::to_string(change.release) + " (" + change.version +
                       ") running, taken in " + Ms(change.takenMs);
    if (!change.scripts.empty() || manifest) {
        // A lookup, because LuaMgr::Instance() is how the game scene starts the host, and a
        // release must not start it. Without a host there is nothing to run again.
        LuaMgr* host = engine::FindObjectOfType<LuaMgr>(true);
        const auto start = std::chrono::steady_clock::now();
        if (host) {
            const ScriptReloadResult result = ScriptReload::Apply(*host, change.scripts, manifest);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            line += "; " + std::to_string(result.reloaded.size()) + " of " + std::to_string(change.scripts.size()) +
                    " changed scripts ran again in " + Ms(ms);
            if (!result.failed.empty()) line += ", " + std::to_string(result.failed.size()) + " failed (see above)";
        } else {
            line += "; the scripts are not running, the changed ones are used from the next start";
        }
    }
    if (!gPendingBundles.empty())
        line += "; " + std::to_string(gPendingBundles.size()) + " changed bundles are read at the next scene load";
    engine::Log::Info(line);
}

void OnSceneLoading(const std::string& scene) {
    if (gPendingBundles.empty()) return;
    if (LoadABMgr* bundles = LoadABMgr::Instance()) bundles->ForgetBundles(gPendingBundles);
    // The count is logged before the list is cleared, or it would read 0.
    engine::Log::Info("dev reload: scene " + scene + " reads " + std::to_string(gPendingBundles.size()) +
                      " updated bundles anew");
    gPendingBundles.clear();
}

}  // namespace

void StartDevMode() {
    // The game scene calls this each time it is entered. The holder survives scene changes, so the
    // reference stays set and the two handlers below are not added twice, which would apply each
    // release twice.
    if (gDevReload) return;
    engine::SceneObject* holder = engine::SceneObject::Create("DevReload");
    engine::DontDestroyOnLoad(holder);
    gDevReload = holder->AddComponent<DevReload>();
    DevReload::Installed.Add(Apply);
    engine::Engine::Get().SceneLoading().Add(OnSceneLoading);
}
