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

const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
    ComponentClass<BuglyIniter>("BuglyIniter")
        .Base<engine::Component>()
        .StaticProperty("Instance", &BuglyIniter::Instance)
        .Constant("kSceneNumber", static_cast<double>(BuglyIniter::kSceneNumber))
        .Method("Init", &BuglyIniter::Init)
        .Method("SetUserID", &BuglyIniter::SetUserID)
        .Method("StyledGUI", &BuglyIniter::StyledGUI);

    ComponentClass<Mgr>("ThinkingAnalyticsMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &Mgr::Instance)
        .Constant("NONE", Mgr::NONE)
        .Constant("APP_START", Mgr::APP_START)
        .Constant("APP_END", Mgr::APP_END)
        .Constant("APP_CRASH", Mgr::APP_CRASH)
        .Constant("APP_INSTALL", Mgr::APP_INSTALL)
        .Constant("ALL", Mgr::ALL)
        .Field("isInit", &Mgr::isInit)
        .Method("Init", &Mgr::Init)
        .Method("InitSuperProperties", &Mgr::InitSuperProperties)
        .Method("SetSuperProperties", &Mgr::SetSuperProperties)
        .Method("SetSuperPropertiesByArray", &Mgr::SetSuperPropertiesByArray)
        .Method("Login", &Mgr::Login)
        .Method("Logout", &Mgr::Logout)
        .Method("UserSet", &Mgr::UserSet)
        .Method("UserSetOnce", &Mgr::UserSetOnce)
        .Method("UserSetTime", &Mgr::UserSetTime)
        .Method("UserSetOnceTime", &Mgr::UserSetOnceTime)
        .Method("UserSetByArray", &Mgr::UserSetByArray)
        .Method("UserSetOnceByArray", &Mgr::UserSetOnceByArray)
        .Method("UserAdd", &Mgr::UserAdd)
        .Method("Track", &Mgr::Track)
        .Method("TrackList", &Mgr::TrackList)
        .Method("TrackByArray", &Mgr::TrackByArray)
        .Method("TrackSetDatas", &Mgr::TrackSetDatas)
        .Method("TrackSet", &Mgr::TrackSet)
        .Method("TrackSetList", &Mgr::TrackSetList)
        .Method("TrackUp", &Mgr::TrackUp)
        .Method("EnableAutoTrack", &Mgr::EnableAutoTrack);

    ComponentClass<TorvaneBehaviour>("TorvaneBehaviour")
        .Base<engine::Component>()
        .Method("GetPlatformInfo", &TorvaneBehaviour::GetPlatformInfo);
    ComponentClass<PlatformInfo>("PlatformInfo").Base<engine::Component>();
});

}  // namespace
