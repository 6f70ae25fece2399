/*
 * Carries calls out to the native activity and brings its answers back to the Lua scripts. An
 * incoming message passes from the bridge's HandleMessage to OnMessage, then to the JSON overload,
 * which picks the script function and calls it on the Lua host. C++ callers that already know the
 * function use the vector overload and skip the JSON. The outgoing calls and the routing are
 * static and work without the instance; Create() is needed for the scene object that native
 * messages are addressed to.
 */
#include "platform/sdk_interface.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "engine/native/native_bridge.h"
#include "lua/lua_mgr.h"

namespace {

std::shared_ptr<engine::NativeActivity> Activity() {
    std::shared_ptr<engine::NativeActivity> activity = engine::NativeBridge::CurrentActivity();
    if (!activity) throw engine::NativeError("there is no current activity to call");
    return activity;
}

// The Lua host the game runs; a native answer never starts one of its own.
LuaMgr* Host(const std::string& funName) {
    const auto found = engine::FindObjectsOfType<LuaMgr>();
    if (found.empty()) {
        engine::Log::Warning("SDKInterface: no Lua host, " + SDKInterface::kScriptModule + "." + funName +
                             " not called");
        return nullptr;
    }
    // With several hosts, the first one found gets the call.
    return found.front();
}

const engine::ProcessReset kSdkInterfaceReset{&SDKInterface::Reset};

}  // namespace

void SDKInterface::Create() {
    // Makes a repeated call harmless: a second object of the same name would make the native
    // layer's address ambiguous.
    if (instance) return;
    engine::SceneObject* holder = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(holder);
    instance = holder->AddComponent<SDKInterface>();
}

void SDKInterface::Init() { CallSDKInterface("InitSDK"); }

void SDKInterface::CallSDKInterface(const std::string& methodName, const engine::NativeArg& param) {
    engine::Log::Info("SDKInterface.CallSDKInterface:" + methodName);
    // The activity is held for the call only: it is let go before an error travels on.
    Activity()->Call(methodName, param);
}

std::optional<std::string> SDKInterface::CallSDKStringInterface(const std::string& methodName,
                                                                const engine::NativeArg& param) {
    engine::Log::Info("SDKInterface.CallSDKStringInterface:" + methodName);
    return Activity()->CallString(methodName, param);
}

void SDKInterface::OnMessage(const std::string& msg) {
    if (msg.empty()) {
        engine::Log::Info("OnMessage: msg is null or empty!");
        return;
    }
    engine::Log::Info("收到消息:" + msg);
    HandleMessage(msg);
}

void SDKInterface::HandleMessage(const std::string& msg) {
    // The false turns parse exceptions off, so malformed text comes back as a discarded value and
    // is caught by the next test.
    const nlohmann::json j = nlohmann::json::parse(msg, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::Error("SDKInterface: the native message is not a JSON object, not routed: " + msg);
        return;
    }
    const auto name = j.find("functionName");
    // The order matters: get<std::string>() throws on another type, so a message such as
    // {"functionName":7} has to stop at is_string().
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
        engine::Log::Error("SDKInterface: the native message has no \"functionName\", not routed: " + msg);
        return;
    }
    const std::string funName = name->get<std::string>();
    if (LuaMgr* mgr = Host(funName)) mgr->CallLuaFuncSaved(kScriptModule, funName, msg);
}

void SDKInterface::HandleMessage(const std::string& funName, const std::vector<std::string>& msg) {
    if (LuaMgr* mgr = Host(funName)) mgr->CallLuaFuncSavedArgs(kScriptModule, funName, msg);
}

bool SDKInterface::HandleMessage(std::string_view method, std::string_view argument) {
    if (method != "OnMessage") return false;
    // A script error in the called function is the script's: it is logged and the frame goes on.
    try {
        OnMessage(std::string(argument));
    } catch (const std::exception& e) {
        engine::Log::Exception(std::string("SDKInterface.OnMessage: ") + e.what());
    }
    // True even after a caught error: it says that the method name was known, not that the script
    // succeeded.
    return true;
}

// Only the reference is dropped, which lets the next Create() make a new object; the holder is not
// destroyed here.
void SDKInterface::Reset() { instance.Reset(); }
