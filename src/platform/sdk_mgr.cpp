/*
 * Forwards the scripts' SDK requests to SDKInterface as an operation name plus at most one
 * argument. SDKInit takes the channel from the package configuration and, unless the name rules it
 * out, creates and starts the interface and sets isInit. That flag is the gate which the account,
 * payment and reporting calls test before they forward anything. The remaining calls skip the
 * gate, or answer from static fields and small text helpers. Since all state is static, Reset has
 * to put each field back by hand.
 */
#include "platform/sdk_mgr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "engine/core/process_reset.h"
#include "engine/crypto/md5.h"
#include "engine/log/log.h"
#include "engine/native/url_opener.h"
#include "platform/sdk_interface.h"
#include "resload/res_config.h"

namespace {

const engine::ProcessReset kSdkMgrReset{&SdkMgr::Reset};

// Strips blanks at both ends: for " 42\n" first is 1 and the last non-blank is 2, so the length is
// 2 - 1 + 1 = 2. Text made of blanks alone leaves early, before npos could enter that sum.
std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// A 32-bit decimal number with an optional sign, the whole text and nothing else.
bool ParseInt32(const std::string& text, std::int32_t& out) {
    // from_chars takes a '-' but no '+', so one leading '+' is stepped over by hand. The end ==
    // last test turns down "12a", where parsing stops after two characters, and "2147483648" fails
    // with an out-of-range error code.
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
}

std::string Lowered(std::string s) {
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void SdkMgr::SDKInit() {
    isPackageAll = true;
    std::string channel;
    if (!ResConfig::TryGetPackageConfigText("channel", channel))
        throw std::runtime_error("SdkMgr.SDKInit: the package configuration has no \"channel\"");
    // Stored before the "nosdk" test, so the channel name is known even when no SDK is started.
    _CUR_PLATFORM = channel;
    if (Lowered(channel).find("nosdk") != std::string::npos) return;
    // A repeated SDKInit runs Init again but does not create a second interface.
    if (!isInit) SDKInterface::Create();
    SDKInterface::Init();
    // Set last: if Create or Init throws on the first start, the gated calls stay closed.
    isInit = true;
}

void SdkMgr::Login(const std::string& platform) {
    if (isInit) SDKInterface::CallSDKInterface("Login", platform);
}
// The quoted operation name is what reaches the native layer, and here, as in Exit and
// UpdatePlayerInfo, it differs from the method's own name. Renaming a method must leave the string
// alone.
void SdkMgr::LoginOut() {
    if (isInit) SDKInterface::CallSDKInterface("Logout");
}
void SdkMgr::Exit() {
    if (isInit) SDKInterface::CallSDKInterface("OnGameQuit");
}
void SdkMgr::Pay(const std::string& str) {
    if (isInit) SDKInterface::CallSDKInterface("Pay", str);
}
void SdkMgr::UpdatePlayerInfo(const std::string& str) {
    if (isInit) SDKInterface::CallSDKInterface("SubmitUserInfo", str);
}
std::string SdkMgr::GetChannelID() {
    // The channel travels in the SDK's own messages; the call only asks for them.
    if (isInit) SDKInterface::CallSDKInterface("GetChannelID");
    return "";
}
void SdkMgr::GetPlayerExtra() {
    if (isInit) SDKInterface::CallSDKInterface("GetPlayerExtra");
}
void SdkMgr::CheckOwnedOrder(const std::string& jstr) {
    if (isInit) SDKInterface::CallSDKInterface("CheckOwnedOrder", jstr);
}
void SdkMgr::ConfirmPurchaseState(const std::string& jstr) {
    if (isInit) SDKInterface::CallSDKInterface("ConfirmPurchaseState", jstr);
}
void SdkMgr::SubmitGameBegin() {
    if (isInit) SDKInterface::CallSDKInterface("SubmitGameBegin");
}
void SdkMgr::SubmitGameEnded() {
    if (isInit) SDKInterface::CallSDKInterface("SubmitGameEnded");
}
void SdkMgr::SubmitPlayerEvent(const std::string& jstr) {
    if (isInit) SDKInterface::CallSDKInterface("SubmitPlayerEvent", jstr);
}
void SdkMgr::GetGamePlayer() {
    if (isInit) SDKInterface::CallSDKInterface("GetGamePlayer");
}
void SdkMgr::CallSDKVoidMethod(const std::string& jString, bool checkInited) {
    // With checkInited false the call goes through even before SDKInit.
    if (checkInited && !isInit) return;
    SDKInterface::CallSDKInterface("CallSDKVoidMethod", jString);
}
std::string SdkMgr::CallSDKStringMethod(const std::string& jString, bool checkInited) {
    if (checkInited && !isInit) return "";
    // A missing native answer becomes "", so the caller cannot tell it from an empty one.
    return SDKInterface::CallSDKStringInterface("CallSDKStringMethod", jString).value_or("");
}

void SdkMgr::ShowCenter() { SDKInterface::CallSDKInterface("ShowCenter"); }
void SdkMgr::ToggleFloatBall(std::int32_t visible) { SDKInterface::CallSDKInterface("ToggleFloatBall", visible); }
void SdkMgr::UploadCustomEvent(const std::string& jstr) { SDKInterface::CallSDKInterface("UploadCustomEvent", jstr); }
void SdkMgr::GetOAIDs() { SDKInterface::CallSDKInterface("GetOAIDs"); }
std::string SdkMgr::GetAppPackageName() { return SDKInterface::CallSDKStringInterface("getPackageName").value_or(""); }

std::int32_t SdkMgr::GetAppBuildVersion() {
    const std::optional<std::string> text = SDKInterface::CallSDKStringInterface("GetAppBuildVersion");
    if (!text) return 0;
    // Trimmed first, so " 120\n" gives 120; the error text quotes the answer untrimmed.
    const std::string trimmed = Trimmed(*text);
    if (trimmed.empty()) return 0;
    std::int32_t version = 0;
    if (!ParseInt32(trimmed, version))
        throw std::runtime_error("SdkMgr.GetAppBuildVersion: the build version \"" + *text + "\" is not a number");
    return version;
}

// Only key1 is passed on, and the result is false even when the native call went through, so it
// says nothing about success.
bool SdkMgr::JoinQQGroup(const std::string& key1, const std::string&, const std::string&) {
    SDKInterface::CallSDKInterface("joinQQGroup", key1);
    return false;
}

void SdkMgr::UpdateApp() {
    if (!updateAppUrl.empty()) engine::UrlOpener::OpenURL(updateAppUrl);
}

// " 7 " and "-3" pass; "0", "", "7x" and numbers beyond 32 bits do not.
bool SdkMgr::CheckInt(const std::string& value) {
    std::int32_t n = 0;
    return ParseInt32(Trimmed(value), n) && n != 0;
}

engine::SceneObject* SdkMgr::GetInterfaceObj() {
    // isInit is tested as well as the pointer, so after Reset the answer is null even if an
    // interface instance still exists.
    if (!isInit || !SDKInterface::instance) return nullptr;
    return SDKInterface::instance->Owner();
}

std::string SdkMgr::convertToMd5(const std::string& sourceStr) { return engine::Md5Hex(sourceStr); }

void SdkMgr::Reset() {
    _CUR_PLATFORM.clear();
    isInit = false;
    isPackageAll = false;
    needUpdateApp = false;
    updateAppUrl.clear();
}
