// The native SDK bridge and the store and game-center services as the scripts and the native
// layers reach them.
#include <string>

#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "platform/app_store_helper.h"
#include "platform/game_center_helper.h"
#include "platform/sdk_interface.h"
#include "platform/sdk_mgr.h"

TORVANE_REGISTER_FILE();

namespace {

// The quoted names are what scripts write, and they need not match the C++ ones: CUR_PLATFORM is
// bound to _CUR_PLATFORM, for example. Renaming a C++ member therefore only changes its pointer
// here, while changing a quoted name breaks the scripts that use it.
const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
    // IsInit goes through a getter, so each access reads the flag as it is then, and no setter is
    // given for it. The StaticField entries hand over the addresses of the variables themselves,
    // so what scripts see is the C++ state and not a snapshot taken at registration.
    ComponentClass<SdkMgr>("SdkMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &SdkMgr::Instance)
        .StaticField("CUR_PLATFORM", &SdkMgr::_CUR_PLATFORM)
        .StaticProperty("IsInit", [] { return SdkMgr::isInit; })
        .StaticField("IsPackageAll", &SdkMgr::isPackageAll)
        .StaticField("NeedUpdateApp", &SdkMgr::needUpdateApp)
        .StaticField("UpdateAppUrl", &SdkMgr::updateAppUrl)
        .Function("SDKInit", &SdkMgr::SDKInit)
        .Function("Login", &SdkMgr::Login)
        .Function("LoginOut", &SdkMgr::LoginOut)
        .Function("Exit", &SdkMgr::Exit)
        .Function("Pay", &SdkMgr::Pay)
        .Function("UpdatePlayerInfo", &SdkMgr::UpdatePlayerInfo)
        .Function("GetChannelID", &SdkMgr::GetChannelID)
        .Function("GetPlayerExtra", &SdkMgr::GetPlayerExtra)
        .Function("CheckOwnedOrder", &SdkMgr::CheckOwnedOrder)
        .Function("ConfirmPurchaseState", &SdkMgr::ConfirmPurchaseState)
        .Function("SubmitGameBegin", &SdkMgr::SubmitGameBegin)
        .Function("SubmitGameEnded", &SdkMgr::SubmitGameEnded)
        .Function("SubmitPlayerEvent", &SdkMgr::SubmitPlayerEvent)
        .Function("GetGamePlayer", &SdkMgr::GetGamePlayer)
        .Function("CallSDKVoidMethod", &SdkMgr::CallSDKVoidMethod)
        .Function("CallSDKStringMethod", &SdkMgr::CallSDKStringMethod)
        .Function("ShowCenter", &SdkMgr::ShowCenter)
        .Function("ToggleFloatBall", &SdkMgr::ToggleFloatBall)
        .Function("UploadCustomEvent", &SdkMgr::UploadCustomEvent)
        .Function("GetOAIDs", &SdkMgr::GetOAIDs)
        .Function("GetAppPackageName", &SdkMgr::GetAppPackageName)
        .Function("GetAppBuildVersion", &SdkMgr::GetAppBuildVersion)
        .Function("JoinQQGroup", &SdkMgr::JoinQQGroup)
        .Function("IsAudit", &SdkMgr::IsAudit)
        .Function("IsAppNeedUpdate", &SdkMgr::IsAppNeedUpdate)
        .Function("UpdateApp", &SdkMgr::UpdateApp)
        .Function("CheckInt", &SdkMgr::CheckInt)
        .Function("GetInterfaceObj", &SdkMgr::GetInterfaceObj)
        .Function("convertToMd5", &SdkMgr::convertToMd5)
        .Function("ShieldPush", &SdkMgr::ShieldPush)
        .Function("PopupDialog", &SdkMgr::PopupDialog)
        .Function("copyToClipboard", &SdkMgr::copyToClipboard)
        .Function("onBeginSpeaking", &SdkMgr::onBeginSpeaking)
        .Function("onStopSpeaking", &SdkMgr::onStopSpeaking)
        .Function("CreateRole", &SdkMgr::CreateRole)
        .Function("UpdateLevel", &SdkMgr::UpdateLevel)
        .Function("SetSystemValue", &SdkMgr::SetSystemValue);

    // The property is spelled with a small i, unlike Instance on the other classes, and Lua names
    // are case-sensitive. Its getter asks the Ref on each access, so an object made by a later
    // Create() is found. Only OnMessage is bound: a script that calls it sends its text down the
    // same route as a native message.
    ComponentClass<SDKInterface>("SDKInterface")
        .Base<engine::Component>()
        .StaticProperty("instance", [] { return SDKInterface::instance.Get(); })
        .Method("OnMessage", &SDKInterface::OnMessage);

    // The purchase calls can be made on a build without a store, as StartBuyProduct does nothing
    // and CanMakePay answers false. The success, failure and debug handlers are left out because
    // they are reached by message name through HandleMessage.
    ComponentClass<AppStoreHelper>("AppStoreHelper")
        .Base<engine::Component>()
        .StaticProperty("Instance", &AppStoreHelper::Instance)
        .StaticProperty("isAppPurchase", &AppStoreHelper::isAppPurchase)
        .Method("Init", &AppStoreHelper::Init)
        .Method("StartBuyProduct", &AppStoreHelper::StartBuyProduct)
        .Method("CanMakePay", &AppStoreHelper::CanMakePay);

    // These calls return no result to the script. A failed sign-in, for instance, comes back later
    // as a call of OnGameCenterLoginFail, while the outcome of a score or progress report is only
    // logged.
    ComponentClass<GameCenterHelper>("GameCenterHelper")
        .Base<engine::Component>()
        .StaticProperty("Instance", &GameCenterHelper::Instance)
        .Method("Init", &GameCenterHelper::Init)
        .Method("Authenticate", &GameCenterHelper::Authenticate)
        .Method("ReportProgress", &GameCenterHelper::ReportProgress)
        .Method("ReportScore", &GameCenterHelper::ReportScore)
        .Method("ShowAchievements", &GameCenterHelper::ShowAchievements)
        .Method("ShowLeaderboard", &GameCenterHelper::ShowLeaderboard);
});

}  // namespace
