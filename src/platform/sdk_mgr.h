#pragma once
// SdkMgr: the scripts' facade over the native SDK (SdkMgr.Login("qq"), SdkMgr.Pay(text)).
// Most operations are gated: they do nothing (and answer "" where they answer a text) until
// SDKInit has started the SDK; the rest always reach the native layer, and some never do.
// A channel whose name holds "nosdk" (any case) has no native SDK: SDKInit then starts nothing.
// A failing native call raises its error to the calling script.

#include <cstdint>
#include <string>

#include "engine/core/scene_object.h"
#include "util/singleton.h"

class SdkMgr : public Singleton<SdkMgr> {
public:
    static inline std::string _CUR_PLATFORM;
    static inline bool isInit = false;
    static inline bool isPackageAll = false;
    static inline bool needUpdateApp = false;
    static inline std::string updateAppUrl;

    // The channel from the package configuration; the SDK started unless it is a "nosdk" one.
    // No "channel" in the configuration: an error raised to the caller.
    static void SDKInit();

    static void Login(const std::string& platform);
    static void LoginOut();
    static void Exit();
    static void Pay(const std::string& str);
    static void UpdatePlayerInfo(const std::string& str);
    static std::string GetChannelID();
    static void GetPlayerExtra();
    static void CheckOwnedOrder(const std::string& jstr);
    static void ConfirmPurchaseState(const std::string& jstr);
    static void SubmitGameBegin();
    static void SubmitGameEnded();
    static void SubmitPlayerEvent(const std::string& jstr);
    static void GetGamePlayer();
    static void CallSDKVoidMethod(const std::string& jString, bool checkInited);
    static std::string CallSDKStringMethod(const std::string& jString, bool checkInited);

    static void ShowCenter();
    static void ToggleFloatBall(std::int32_t visible);
    static void UploadCustomEvent(const std::string& jstr);
    static void GetOAIDs();
    static std::string GetAppPackageName();
    // The native text as a number: 0 when it is null, empty or blank; a text that is not a
    // 32-bit decimal number is an error raised to the caller.
    static std::int32_t GetAppBuildVersion();
    static bool JoinQQGroup(const std::string& key1, const std::string& groupUin, const std::string& key2);

    static bool IsAudit() { return false; }
    static bool IsAppNeedUpdate() { return false; }
    static void UpdateApp();
    // A 32-bit decimal number other than 0.
    static bool CheckInt(const std::string& value);
    static engine::SceneObject* GetInterfaceObj();
    static std::string convertToMd5(const std::string& sourceStr);

    // Kept for the scripts; the platform has nothing to do for them.
    static void ShieldPush(bool) {}
    static void PopupDialog(const std::string&, const std::string&) {}
    static void copyToClipboard(const std::string&) {}
    static void onBeginSpeaking(int) {}
    static void onStopSpeaking() {}
    static void CreateRole(const std::string&) {}
    static void UpdateLevel(int) {}
    static void SetSystemValue(const std::string&, const std::string&) {}

    static void Reset();
};
