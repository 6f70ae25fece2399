// The platform component types: the crash-reporting start and the analytics facade as the
// scripts call them, and the platform-information pieces templates and scene files may hold.
#include <any>
#include <string>
#include <vector>

#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "platform/bugly_initer.h"
#include "platform/platform_info.h"
#include "platform/thinking_analytics_mgr.h"
#include "platform/torvane_behaviour.h"

TORVANE_REGISTER_FILE();

namespace {

using Mgr = ThinkingAnalyticsMgr;

int Accept(lua_State*) { return 0; }

// Init and InitSuperProperties mark the facade, when called on it; otherwise they are accepted
// like every other analytics call.
int MarkInit(lua_State* L) {
    if (engine::lua::Convert<Mgr>::Is(L, 1)) {
        if (Mgr* mgr = engine::lua::Convert<Mgr>::GetPointer(L, 1)) mgr->Init();
    }
    return 0;
}

const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
    ComponentClass<BuglyIniter>("BuglyIniter")
        .Base<engine::Component>()
        .StaticProperty("Instance", &BuglyIniter::Instance)
        .Constant("kSceneNumber", static_cast<double>(BuglyIniter::kSceneNumber))
        .Method("Init", &BuglyIniter::Init)
        .Method("SetUserID", &BuglyIniter::SetUserID)
        .Method("StyledGUI", &BuglyIniter::StyledGUI);

    auto analytics = ComponentClass<Mgr>("ThinkingAnalyticsMgr");
    analytics.Base<engine::Component>()
        .StaticProperty("Instance", &Mgr::Instance)
        .Constant("NONE", Mgr::NONE)
        .Constant("APP_START", Mgr::APP_START)
        .Constant("APP_END", Mgr::APP_END)
        .Constant("APP_CRASH", Mgr::APP_CRASH)
        .Constant("APP_INSTALL", Mgr::APP_INSTALL)
        .Constant("ALL", Mgr::ALL)
        .Field("isInit", &Mgr::isInit)
        .RawMethod("Init", MarkInit)
        .RawMethod("InitSuperProperties", MarkInit);
    // The rest take any arguments at all (or none) and drop them: no analytics call may ever
    // fail a script, whatever a script hands it.
    for (const char* name :
         {"SetSuperProperties", "SetSuperPropertiesByArray", "Login", "Logout", "UserSet", "UserSetOnce", "UserSetTime",
          "UserSetOnceTime", "UserSetByArray", "UserSetOnceByArray", "UserAdd", "Track", "TrackList", "TrackByArray",
          "TrackSetDatas", "TrackSet", "TrackSetList", "TrackUp", "EnableAutoTrack"}) {
        analytics.RawMethod(name, Accept);
    }

    ComponentClass<TorvaneBehaviour>("TorvaneBehaviour")
        .Base<engine::Component>()
        .Method("GetPlatformInfo", &TorvaneBehaviour::GetPlatformInfo);
    ComponentClass<PlatformInfo>("PlatformInfo").Base<engine::Component>();
});

}  // namespace
