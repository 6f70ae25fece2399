#pragma once
// SDKInterface: the game's end of the native SDK. Calls go out as methods by name on the
// phone's current activity (at most one argument); answers come back as JSON texts sent by the
// native layer to the scene object "SDKInterface" (method "OnMessage"), and are routed to the
// scripts' function Login.SdkInterface.<functionName> with the whole text.
//
// The object's name is the contract with the native layer: it is made once (Create), kept
// across scene loads and lives until the process ends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/native/native_activity.h"

class SDKInterface : public engine::Component {
public:
    static inline const std::string kObjectName = "SDKInterface";
    static inline const std::string kScriptModule = "Login.SdkInterface";

    static inline engine::Ref<SDKInterface> instance;

    // The object "SDKInterface" with this component, unless there is one already.
    static void Create();
    // The native SDK's start: "InitSDK" without an argument.
    static void Init();

    // A native method without a result. A failing call (no such method, no activity, an error
    // in the native layer) throws engine::NativeError once the activity is let go.
    static void CallSDKInterface(const std::string& methodName, const engine::NativeArg& param = {});
    // The same for a method with a text result (nullopt: a null text).
    static std::optional<std::string> CallSDKStringInterface(const std::string& methodName,
                                                             const engine::NativeArg& param = {});

    // A message from the native layer (main thread).
    void OnMessage(const std::string& msg);
    // Routes a JSON message by its "functionName"; a message that is not a JSON object with a
    // text "functionName" is logged as an error and reaches no script.
    static void HandleMessage(const std::string& msg);
    // Login.SdkInterface.<funName>(msg[0], msg[1], ...).
    static void HandleMessage(const std::string& funName, const std::vector<std::string>& msg);

    // The bridge's delivery: "OnMessage" is the one method the native layer sends here.
    bool HandleMessage(std::string_view method, std::string_view argument) override;

    static void Reset();
};
