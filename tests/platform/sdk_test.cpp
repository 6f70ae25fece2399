// The native SDK bridge from the scripts' side: gating on the SDK's start, the native calls and
// their arguments, answers routed by "functionName", and the desktop native layer's round trip.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/crypto/md5.h"

#include "engine/core/scene_object.h"
#include "engine/native/desktop_activity.h"
#include "engine/native/native_bridge.h"
#include "engine/native/recording_activity.h"
#include "engine/native/url_opener.h"
#include "lua/lua_host_fixture.h"
#include "platform/sdk_interface.h"
#include "platform/sdk_mgr.h"
#include "resload/res_config.h"

namespace {

using engine::LogType;
using engine::NativeArg;

// "none", "text:..." or "int:..." for a readable comparison.
std::string Shown(const NativeArg& arg) {
    // The variant's alternatives are tried in turn. The prefix keeps the text "1" and the integer
    // 1 apart: "text:1" against "int:1".
    if (std::holds_alternative<std::string>(arg)) return "text:" + std::get<std::string>(arg);
    if (std::holds_alternative<std::int32_t>(arg)) return "int:" + std::to_string(std::get<std::int32_t>(arg));
    return "none";
}

// Runs the SDK bridge with a script side that records instead of acting. The metatable's __index
// makes a recording function for whatever handler name is looked up, so a test sees the exact name
// a message was routed to without listing handlers beforehand.
class SdkTest : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        // SetUp prepares the channel and the scripts but does not start the host. Tests call
        // StartHost themselves, which lets one of them choose another channel first.
        Channel("demo");
        Script("Lua/FrameWork/Game.lua", R"(
            require "Login.SdkInterface"
            function Main() end
        )");
        // Every answer is written down as "name(arg1,arg2,...)".
        Script("Lua/UI/Login/SdkInterface.lua", R"lua(
            heard = {}
            Login = { SdkInterface = setmetatable({}, { __index = function(_, name)
                return function(...)
                    heard[#heard + 1] = name .. "(" .. table.concat({...}, ",") .. ")"
                end
            end }) }
        )lua");
    }
    // Replaces the built-in package configuration and then resets ResConfig, so that the next read
    // sees the new channel instead of the earlier one. The luaKey is written again because the
    // whole resource is replaced.
    void Channel(const std::string& channel) {
        engine::BuiltinResources::Register("Config/packageConfig",
                                           R"({"luaKey": ")" + kKey + R"(", "channel": ")" + channel + R"("})");
        ResConfig::Reset();
    }
    // Makes a recorder the current activity, so later native calls are kept in order with their
    // method and argument. The caller shares ownership and can read the calls or script answers
    // and failures.
    std::shared_ptr<engine::RecordingActivity> Recording() {
        auto activity = std::make_shared<engine::RecordingActivity>();
        engine::NativeBridge::SetCurrentActivity(activity);
        return activity;
    }
    // Gives the recorded calls in order, joined by '|', or an empty text when no handler has run.
    // Two calls read like "OnPay(a,b,c)|OnNothing()".
    std::string Heard() { return Lua("return table.concat(heard, '|')"); }
};

TEST_F(SdkTest, GatedCallsWaitForTheSdkAndUngatedOnesAlwaysReachTheNativeLayer) {
    StartHost();
    auto native = Recording();
    // The answer is ready before the gated call is made, so an empty result there can only come
    // from the gate and not from a native layer with nothing to say.
    native->Answer("CallSDKStringMethod", "native text");

    // Before SDKInit only the ungated operations reach the native layer.
    EXPECT_EQ(Lua(R"(
        SdkMgr.Pay("order-1")
        SdkMgr.Login("qq")
        local a = SdkMgr.GetChannelID()
        local b = SdkMgr.CallSDKStringMethod("{}", true)
        SdkMgr.ShowCenter()
        SdkMgr.ToggleFloatBall(1)
        local c = SdkMgr.CallSDKStringMethod("{\"k\":1}", false)
        return "[" .. a .. "][" .. b .. "][" .. c .. "]")"),
              "[][][native text]");
    // Seven operations are tried and three arrive. Pay, Login, GetChannelID and the string call
    // with true as its second argument stop at the gate; the same string call with false passes.
    EXPECT_EQ(native->Methods(), (std::vector<std::string>{"ShowCenter", "ToggleFloatBall", "CallSDKStringMethod"}));
    EXPECT_EQ(Shown(native->Calls()[1].arg), "int:1");  // a boxed integer, not a text
    EXPECT_EQ(Shown(native->Calls()[2].arg), "text:{\"k\":1}");
    // The object that receives native messages does not exist until SDKInit runs.
    EXPECT_FALSE(engine::SceneObject::Find("SDKInterface"));

    // From here on the gate is open: IsInit turns true, CUR_PLATFORM takes the configured channel
    // "demo", and the receiving object is created.
    Lua("SdkMgr.SDKInit()");
    EXPECT_EQ(
        Lua("return tostring(SdkMgr.IsInit) .. ' ' .. SdkMgr.CUR_PLATFORM .. ' ' .. tostring(SdkMgr.IsPackageAll)"),
        "true demo true");
    ASSERT_TRUE(engine::SceneObject::Find("SDKInterface"));
    EXPECT_EQ(Lua("return SdkMgr.GetInterfaceObj().name"), "SDKInterface");

    // Pairs a script call with the native method and argument it must produce. The two names can
    // differ: LoginOut becomes Logout, Exit becomes OnGameQuit and UpdatePlayerInfo becomes
    // SubmitUserInfo. JoinQQGroup passes on the first of its three arguments, and the asserts
    // inside the scripts check results where the recorder has no answer set.
    struct Case {
        const char* script;
        const char* method;
        NativeArg arg;
    } cases[] = {
        {"SdkMgr.Login('qq')", "Login", std::string("qq")},
        {"SdkMgr.LoginOut()", "Logout", {}},
        {"SdkMgr.Exit()", "OnGameQuit", {}},
        {"SdkMgr.Pay('order-1')", "Pay", std::string("order-1")},
        {"SdkMgr.UpdatePlayerInfo('p')", "SubmitUserInfo", std::string("p")},
        {"SdkMgr.GetPlayerExtra()", "GetPlayerExtra", {}},
        {"SdkMgr.CheckOwnedOrder('o')", "CheckOwnedOrder", std::string("o")},
        {"SdkMgr.ConfirmPurchaseState('s')", "ConfirmPurchaseState", std::string("s")},
        {"SdkMgr.SubmitGameBegin()", "SubmitGameBegin", {}},
        {"SdkMgr.SubmitGameEnded()", "SubmitGameEnded", {}},
        {"SdkMgr.SubmitPlayerEvent('e')", "SubmitPlayerEvent", std::string("e")},
        {"SdkMgr.GetGamePlayer()", "GetGamePlayer", {}},
        {"SdkMgr.CallSDKVoidMethod('v', true)", "CallSDKVoidMethod", std::string("v")},
        {"SdkMgr.UploadCustomEvent('u')", "UploadCustomEvent", std::string("u")},
        {"SdkMgr.GetOAIDs()", "GetOAIDs", {}},
        {"assert(SdkMgr.JoinQQGroup('k1', 'g', 'k2') == false)", "joinQQGroup", std::string("k1")},
        {"assert(SdkMgr.GetChannelID() == '')", "GetChannelID", {}},
    };
    for (const Case& c : cases) {
        const std::size_t before = native->Calls().size();
        Lua(c.script);
        // Stops the test when a script made no native call or more than one; otherwise back()
        // below could belong to an earlier row and mislead.
        ASSERT_EQ(native->Calls().size(), before + 1) << c.script;
        EXPECT_EQ(native->Calls().back().method, c.method) << c.script;
        EXPECT_EQ(Shown(native->Calls().back().arg), Shown(c.arg)) << c.script;
    }
    // Pay was called twice in this test, once before SDKInit and once after, yet one line is
    // logged. A call stopped by the gate therefore leaves no such line; the string method below
    // shows the same.
    EXPECT_EQ(log_.Count(LogType::Log, "SDKInterface.CallSDKInterface:Pay"), 1);
    EXPECT_EQ(log_.Count(LogType::Log, "SDKInterface.CallSDKStringInterface:CallSDKStringMethod"), 1);

    // Again: the SDK is started again, no second object is made.
    Lua("SdkMgr.SDKInit()");
    // InitSDK goes to the native layer on both calls, while the receiving object is reused.
    EXPECT_EQ(native->Count("InitSDK"), 2);
    int objects = 0;
    // Walks the engine's objects and adds 1 for each match, because a lookup by name would not
    // reveal a duplicate.
    Eng().ForEachObject([&](engine::SceneObject* o) { objects += o->Name() == "SDKInterface"; });
    EXPECT_EQ(objects, 1);
}

// A channel marked as having no SDK is a valid setup that leaves the gate closed, whereas a
// configuration without a channel makes SDKInit raise an error. The two spellings show that letter
// case does not matter.
TEST_F(SdkTest, ANoSdkChannelStartsNothingAndAMissingChannelIsAnError) {
    for (const char* channel : {"demo_NoSdk", "NOSDK"}) {
        Channel(channel);
        StartHost();
        auto native = Recording();
        Lua("SdkMgr.SDKInit(); SdkMgr.Pay('x')");
        // The channel is still published in CUR_PLATFORM although IsInit stays false.
        EXPECT_EQ(Lua("return tostring(SdkMgr.IsInit) .. ' ' .. SdkMgr.CUR_PLATFORM"), std::string("false ") + channel);
        // Neither InitSDK nor the Pay that follows it reached the recorder.
        EXPECT_TRUE(native->Calls().empty());
        EXPECT_EQ(Lua("return tostring(SdkMgr.GetInterfaceObj())"), "nil");
        // Clears the manager's state so that the second channel does not start with values left by
        // the first.
        SdkMgr::Reset();
    }

    // The configuration is still valid JSON with its luaKey; the channel key alone is absent.
    engine::BuiltinResources::Register("Config/packageConfig", R"({"luaKey": ")" + kKey + R"("})");
    ResConfig::Reset();
    // The pcall turns the error into values: the call failed, IsPackageAll nevertheless reads
    // true, and the message names the missing "channel".
    EXPECT_EQ(Lua(R"(
        local ok, err = pcall(SdkMgr.SDKInit)
        return tostring(ok) .. " " .. tostring(SdkMgr.IsPackageAll) .. " " .. tostring(err:find("channel") ~= nil))"),
              "false true true");
}

TEST_F(SdkTest, NativeAnswersAndTheirFailures) {
    StartHost();
    auto native = Recording();
    // The build version: blank is 0, surrounding blanks go, anything else is an error.
    struct Version {
        // An empty optional stands for a native null, which must give 0 just like an empty text.
        std::optional<std::string> text;
        const char* result;
    } versions[] = {{"   ", "0"}, {" 123 ", "123"}, {std::nullopt, "0"},     {"", "0"},
                    {"-7", "-7"}, {"12a", "error"}, {"99999999999", "error"}};
    // A new answer replaces the previous one on each pass. " 123 " loses its blanks and gives 123,
    // "12a" is refused for its trailing letter, and 99999999999 is refused because it does not fit
    // a 32-bit integer.
    for (const Version& v : versions) {
        native->Answer("GetAppBuildVersion", v.text);
        EXPECT_EQ(Lua("local ok, n = pcall(SdkMgr.GetAppBuildVersion); return ok and tostring(n) or 'error'"), v.result)
            << v.text.value_or("(null)");
    }
    native->Answer("getPackageName", "com.torvane.demo");
    EXPECT_EQ(Lua("return SdkMgr.GetAppPackageName()"), "com.torvane.demo");

    // A failing native call reaches the script as an error, with the native layer's reason.
    native->Fail("ShowCenter", "no such method");
    // ShowCenter is not gated, so it reaches the failing native method even though SDKInit has not
    // run here. The search in err checks that the native reason survives the way back into Lua.
    EXPECT_EQ(Lua("local ok, err = pcall(SdkMgr.ShowCenter); return tostring(ok) .. ' ' .. tostring(err:find('no such "
                  "method') ~= nil)"),
              "false true");
    // No activity at all is a failure too, never a crash.
    engine::NativeBridge::SetCurrentActivity(nullptr);
    // SDKInit has not run in this test, so a gated call would return quietly; the error shows that
    // GetOAIDs goes straight to the bridge.
    EXPECT_EQ(Lua("return tostring(pcall(SdkMgr.GetOAIDs))"), "false");
}

TEST_F(SdkTest, OperationsWithoutANativeCall) {
    StartHost();
    // CheckInt accepts nonzero integers in the 32-bit range. "0" and "-0" are refused although
    // they parse, " 7 " passes with its blanks, and "2147483648" is one above the largest value.
    struct Case {
        const char* value;
        bool isInt;
    } ints[] = {{"0", false},  {"abc", false},        {"", false},    {"-5", true}, {"42", true},
                {" 7 ", true}, {"2147483648", false}, {"3.5", false}, {"-0", false}};
    for (const Case& c : ints) EXPECT_EQ(SdkMgr::CheckInt(c.value), c.isInt) << '"' << c.value << '"';
    EXPECT_EQ(Lua("return SdkMgr.convertToMd5('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    // Non-ASCII text must be hashed over the same bytes on both sides, so the script's result is
    // compared with a digest of the same literal made in C++.
    EXPECT_EQ(Lua("return SdkMgr.convertToMd5('兔子')"), engine::Md5Hex("兔子"));
    EXPECT_EQ(Lua("return tostring(SdkMgr.IsAudit()) .. tostring(SdkMgr.IsAppNeedUpdate())"), "falsefalse");
    // Scripts can read IsInit but not assign it; the assignment raises an error, which pcall
    // reports as false.
    EXPECT_EQ(Lua("local ok = pcall(function() SdkMgr.IsInit = true end); return tostring(ok)"), "false");

    // Recording has to start before UpdateApp runs so that the address is captured for the
    // comparison.
    engine::UrlOpener::StartRecording();
    // The first UpdateApp runs with no address set and opens nothing, so the recorder holds one
    // entry, from the second call.
    Lua("SdkMgr.UpdateApp(); SdkMgr.UpdateAppUrl = 'https://store.example/torvane'; SdkMgr.UpdateApp()");
    EXPECT_EQ(engine::UrlOpener::Recorded(), std::vector<std::string>{"https://store.example/torvane"});
}

TEST_F(SdkTest, MessagesAreRoutedByTheirFunctionNameOnTheMainThread) {
    StartHost();
    auto native = Recording();
    // SDKInit creates the "SDKInterface" object that the messages below are addressed to.
    Lua("SdkMgr.SDKInit()");
    const std::string login = R"({"functionName":"OnLoginSuccess","uid":"u-1","token":"t"})";
    // From another thread, as the native layer sends.
    std::thread([&] { engine::NativeBridge::SendMessage("SDKInterface", "OnMessage", login); }).join();
    // The sending thread has been joined, so the message is already queued; it still must not run
    // a handler before the main thread's next frame.
    EXPECT_EQ(Heard(), "");
    Eng().Frame();
    // The handler is chosen by functionName and gets the whole message as one text, not the
    // separate fields.
    EXPECT_EQ(Heard(), "OnLoginSuccess(" + login + ")");
    EXPECT_TRUE(log_.Contains("收到消息:" + login));

    log_.Clear();
    // Five bad messages: the empty one gets a log line of its own, and the other four each count
    // as "not routed": broken JSON, an array, an object without functionName, and a functionName
    // that is not a string.
    for (const char* bad : {"", "not json", "[1,2]", R"({"uid":"u-1"})", R"({"functionName":7})"})
        engine::NativeBridge::SendMessage("SDKInterface", "OnMessage", bad);
    Eng().Frame();
    EXPECT_EQ(Heard(), "OnLoginSuccess(" + login + ")");  // nothing more reached the scripts
    EXPECT_EQ(log_.Count(LogType::Log, "OnMessage: msg is null or empty!"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "not routed"), 4);

    // The text-array form: each element one argument.
    SDKInterface::HandleMessage("OnPay", std::vector<std::string>{"a", "b", "c"});
    SDKInterface::HandleMessage("OnNothing", std::vector<std::string>{});
    // Entry 1 is still the login message, so the direct calls are entries 2 and 3. No frame is
    // needed because HandleMessage is called here without the message queue. An empty array calls
    // the handler with no arguments.
    EXPECT_EQ(Lua("return heard[2] .. '|' .. heard[3]"), "OnPay(a,b,c)|OnNothing()");
}

TEST_F(SdkTest, TheDesktopLayerAnswersInitSdkAfterItsDelay) {
    StartHost();
    // The activity is described by JSON: "replies" are messages sent back to the replyTo object,
    // optionally after a delay in seconds, "result" is returned at once, and ${arg} is replaced by
    // the call's argument.
    engine::NativeBridge::SetCurrentActivity(engine::DesktopActivity::FromJson(R"({
        "replyTo": { "object": "SDKInterface", "method": "OnMessage" },
        "methods": {
            "InitSDK": { "replies": [ { "delay": 0.5, "message": { "functionName": "OnInitSuccess", "channel": "desktop" } } ] },
            "Login": { "replies": [ { "message": { "functionName": "OnLoginSuccess", "platform": "${arg}" } } ] },
            "getPackageName": { "result": "com.torvane.${arg}desk" }
        }
    })",
                                                                               "test"));
    Lua("SdkMgr.SDKInit()");
    // With 60 frames to the second, 20 frames reach 0.33 s, short of the 0.5 s delay; the 15 below
    // bring it to about 0.58 s.
    Eng().RunFrames(20);  // a third of a second
    EXPECT_EQ(Heard(), "");
    Eng().RunFrames(15);
    // The reply is written out anew from the parsed JSON, so its keys come in sorted order:
    // channel before functionName, unlike in the configuration.
    EXPECT_EQ(Heard(), R"(OnInitSuccess({"channel":"desktop","functionName":"OnInitSuccess"}))");

    // The argument stays one string value, whatever it holds.
    Lua(R"(SdkMgr.Login('q"q'))");
    // Login's reply has no delay, yet it too arrives with a frame and not inside the call.
    Eng().Frame();
    // The quote in the argument comes out escaped, so it cannot end the string early and break the
    // message.
    EXPECT_EQ(Lua("return heard[2]"), R"(OnLoginSuccess({"functionName":"OnLoginSuccess","platform":"q\"q"}))");
    // The call has no argument, so ${arg} becomes empty and "com.torvane.${arg}desk" gives
    // "com.torvane.desk".
    EXPECT_EQ(Lua("return SdkMgr.GetAppPackageName()"), "com.torvane.desk");
    // Methods the desktop has no SDK for do nothing and answer nothing.
    EXPECT_EQ(Lua("SdkMgr.Pay('x'); return SdkMgr.CallSDKStringMethod('x', true)"), "");
}

}  // namespace
