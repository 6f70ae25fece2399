// The launch flow's component types and enumerations: LaunchManager as the scripts see it (its
// operations, five notifications, noticeContent, UPDATE_VERSION_CODE and Instance), the download
// manager, and the loading screen with the pieces a launch scene file wires into it.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "launch/down_load_manager.h"
#include "launch/launch_manager.h"
#include "launch/launch_style.h"
#include "launch/launch_type.h"
#include "launch/loading_ui.h"
#include "launch/update_state.h"

TORVANE_REGISTER_FILE();

namespace {

// Built during static initialisation, so no other code has to name it. The strings in the lambda
// are separate from the C++ identifiers: renaming a member leaves the script name alone, while
// changing a string breaks the scripts or scene files that use it.
const engine::Registrar kRegistration([] {
    using engine::lua::Enum;
    // C++ cannot list its own enumerators, so a state added to the header needs a line here too,
    // and also a case in LaunchStyleName.
    Enum<LAUNCH_STYLE>("LAUNCH_STYLE")
        .Value("NONE", LAUNCH_STYLE::NONE)
        .Value("WAIT", LAUNCH_STYLE::WAIT)
        .Value("UPDATE", LAUNCH_STYLE::UPDATE)
        .Value("RETRY", LAUNCH_STYLE::RETRY)
        .Value("FORCE", LAUNCH_STYLE::FORCE)
        .Value("OPTIONS", LAUNCH_STYLE::OPTIONS);
    Enum<LAUNCH_TYPE>("LAUNCH_TYPE").Value("NONE", LAUNCH_TYPE::NONE).Value("NORMAL", LAUNCH_TYPE::NORMAL);
    Enum<UPDATE_STATE>("UPDATE_STATE")
        .Value("NONE", UPDATE_STATE::NONE)
        .Value("USABLE", UPDATE_STATE::USABLE)
        .Value("FORCE", UPDATE_STATE::FORCE)
        .Value("OPTIONS", UPDATE_STATE::OPTIONS)
        .Value("WABLE", UPDATE_STATE::WABLE)
        .Value("WFORCE", UPDATE_STATE::WFORCE)
        .Value("WOPTIONS", UPDATE_STATE::WOPTIONS);

    // The events are passed by address, so scripts share the very objects LoadingUI listens to.
    // The name "UpdatePorgress" matches the member's spelling and has to be written that way in
    // scripts.
    engine::ComponentClass<LaunchManager>("LaunchManager")
        .Base<engine::Component>()
        .StaticProperty("Instance", &LaunchManager::Instance)
        .StaticField("UPDATE_VERSION_CODE", &LaunchManager::UPDATE_VERSION_CODE)
        .StaticEvent("ShowUi", &LaunchManager::ShowUi)
        .StaticEvent("UpdatePorgress", &LaunchManager::UpdatePorgress)
        .StaticEvent("UpdateSpeedTime", &LaunchManager::UpdateSpeedTime)
        .StaticEvent("UpdateSuccess", &LaunchManager::UpdateSuccess)
        .StaticEvent("UpdateFail", &LaunchManager::UpdateFail)
        .Field("noticeContent", &LaunchManager::noticeContent)
        .Method("StartLaunch", &LaunchManager::StartLaunch)
        .Method("CheckResVersion", &LaunchManager::CheckResVersion)
        .Method("StartUpdate", &LaunchManager::StartUpdate)
        .Method("ClearLaunch", &LaunchManager::ClearLaunch)
        .Method("IsNormalLaunch", &LaunchManager::IsNormalLaunch)
        .Method("LaunchType", &LaunchManager::LaunchType)
        .Method("Init", &LaunchManager::Init)
        .Method("IsWhite", &LaunchManager::IsWhite)
        .Method("GetCurUrl", &LaunchManager::GetCurUrl)
        .Method("GetResVersion", &LaunchManager::GetResVersion)
        .Method("GetConfigVersion", &LaunchManager::GetConfigVersion)
        .Method("GetMaxLength", &LaunchManager::GetMaxLength)
        .Method("GetFinishLength", &LaunchManager::GetFinishLength)
        .Function("CompareVersion", &LaunchManager::CompareVersion);

    // Registered with its base alone: no fields or methods of its own are listed.
    engine::ComponentClass<DownLoadManager>("DownLoadManager").Base<engine::Component>();

    // These are the screen's widget references; its state, such as curStyle, the two flags and
    // skipIntro, is not listed. The entries of styles must follow LAUNCH_STYLE from WAIT to
    // OPTIONS, since ShowUiByStyle picks them by position. A new reference needs a line here as
    // well, or a scene file has no name to wire it by; the helpers in loading_ui.cpp skip an empty
    // reference, so the piece would just not appear, without an error.
    engine::ComponentClass<LoadingUI>("LoadingUI")
        .Base<engine::Component>()
        .ContentField("uiCenter", &LoadingUI::uiCenter)
        .ContentField("styles", &LoadingUI::styles)
        .ContentField("barTrans", &LoadingUI::barTrans)
        .ContentField("bar", &LoadingUI::bar)
        .ContentField("proText", &LoadingUI::proText)
        .ContentField("barText", &LoadingUI::barText)
        .ContentField("showText", &LoadingUI::showText)
        .ContentField("curText", &LoadingUI::curText)
        .ContentField("healthyText", &LoadingUI::healthyText)
        .ContentField("btnTrans", &LoadingUI::btnTrans)
        .ContentField("oneSureBtn", &LoadingUI::oneSureBtn)
        .ContentField("sureBtn", &LoadingUI::sureBtn)
        .ContentField("cancelBtn", &LoadingUI::cancelBtn)
        .ContentField("bg1", &LoadingUI::bg1)
        .ContentField("bg2", &LoadingUI::bg2)
        .ContentField("frame", &LoadingUI::frame);
});

}  // namespace
