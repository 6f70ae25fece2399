// LuaMgr: start-up over packed scripts, the three call forms, engine events into GameMgr.
#include <any>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "lua_host_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::LogType;

// A GameMgr that writes every call into the global list `calls`.
const char kGameMgr[] = R"(
calls = {}
local function note(s) calls[#calls + 1] = s end
GameMgr = {
    ExitClick = function() note("ExitClick") end,
    OnKeyDown = function(key) note("OnKeyDown " .. key) end,
    OnApplicationFocus = function(on) note("Focus " .. tostring(on)) end,
    OnApplicationPause = function(on) note("Pause " .. tostring(on)) end,
    OnApplicationQuit = function() print("quit") end,
}
)";

class LuaHost : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        Script("Lua/FrameWork/GameMgr.lua", kGameMgr);
        Script("Lua/FrameWork/Game.lua", R"(
            require "GameMgr"
            require "Login.SdkInterface"
            function Main() mainAt = Time.frameCount end
        )");
        Script("Lua/UI/Login/SdkInterface.lua", R"(
            Login = { SdkInterface = {} }
            function Login.SdkInterface.OnPay(a, b) calls[#calls + 1] = "OnPay " .. a .. "+" .. tostring(b) end
        )");
    }
    std::string Calls() { return Lua("return table.concat(calls, '|')"); }
};

TEST_F(LuaHost, StartsInOrderAndRunsMainAfterThePhysicsStep) {
    std::vector<std::string> events;
    EventDispatcher* d = EventDispatcher::Instance();
    for (const char* name : {"DownLoadText", "GameIntoLogin"}) {
        d->AddListener(name, EventDispatcherDelegate([&events, name](const std::any& payload) {
                           events.push_back(std::string(name) +
                                            (payload.has_value() ? "=" + std::any_cast<std::string>(payload) : ""));
                       }));
    }
    int mainReturned = 0;
    LuaMgr::MainReturned.Add([&] { ++mainReturned; });
    LuaMgr& mgr = StartHost(false);
    Eng().Frame();  // Start: the state exists, the scripts are not read yet
    ASSERT_TRUE(mgr.lua);
    EXPECT_FALSE(mgr.Started());
    EXPECT_TRUE(events.empty());
    Eng().Frame();  // the first physics step: manifest, main script, Main
    EXPECT_TRUE(mgr.Started());
    EXPECT_EQ(events, (std::vector<std::string>{"DownLoadText=", "GameIntoLogin"}));
    EXPECT_EQ(mainReturned, 1);
    EXPECT_EQ(Lua("return mainAt"), "2");
    EXPECT_TRUE(mgr.loop);
    EXPECT_EQ(Lua("return type(require('cjson').encode)"), "function");
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LuaHost, CallsBeforeTheStateExistDoNothing) {
    LuaMgr& mgr = *LuaMgr::Instance();
    mgr.CallLuaFunc("GameMgr", "ExitClick");
    mgr.CallLuaFuncSaved("Net", "NetOutTime", std::string("x"));
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 1, engine::lua::ByteReader());
    EXPECT_TRUE(mgr.FuncDic.empty());
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(LuaHost, TheNetworkFormCachesOnlyWhatResolved) {
    LuaMgr& mgr = StartHost();
    for (int i = 0; i < 2; ++i) mgr.CallLuaNetFun("Net", "ReceiveMsg", 5, engine::lua::ByteReader({1, 0, 0, 0}));
    EXPECT_EQ(log_.Count(LogType::Error, "'Net.ReceiveMsg' does not exist"), 2);
    EXPECT_TRUE(mgr.FuncDic.empty());

    Lua("Net = { ReceiveMsg = function(id, bb) calls[#calls + 1] = 'msg ' .. id .. ':' .. bb:ReadInt() end }");
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 7, engine::lua::ByteReader({9, 0, 0, 0}));
    EXPECT_EQ(mgr.FuncDic.count("Net.ReceiveMsg"), 1u);
    Lua("Net.ReceiveMsg = function() calls[#calls + 1] = 'replaced' end");
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 8, engine::lua::ByteReader({2, 0, 0, 0}));  // the kept function
    mgr.CallLuaFunc("Net", "ReceiveMsg", 0);                                           // resolved afresh
    EXPECT_EQ(Calls(), "msg 7:9|msg 8:2|replaced");
}

TEST_F(LuaHost, AReaderKeptPastItsCallKeepsReadingTheSameBytes) {
    LuaMgr& mgr = StartHost();
    Lua(R"(
        kept = {}
        Net = { ReceiveMsg = function(id, bb)
            kept[#kept + 1] = bb
            calls[#calls + 1] = id .. ':' .. bb:ReadInt() .. '/' .. bb.Remaining
        end }
    )");
    engine::lua::ByteReader reader({9, 0, 0, 0, 'h', 'i'});
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 7, reader);
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 8, engine::lua::ByteReader({5, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Calls(), "7:9/2|8:5/2");
    // The bytes went with the reader; the caller's is empty and reusable.
    EXPECT_EQ(reader.Length(), 0u);
    EXPECT_EQ(reader.Position(), 0u);
    reader = engine::lua::ByteReader({1, 2, 3, 4});
    Lua("collectgarbage()");
    EXPECT_EQ(Lua("return kept[1]:ReadRemaining() .. '|' .. kept[2]:ReadShort() .. '|' .. kept[1].Position"), "hi|1|6");
    EXPECT_EQ(Lua("return tostring(IsNull(kept[1]))"), "false");

    // Small readers travel with their bytes inside the userdata, large ones with their own
    // array, and a reader over bytes the caller reuses (the network manager's) is copied: each
    // reads as it was handed over, after the caller's bytes are gone or overwritten.
    std::vector<std::uint8_t> big(LuaMgr::kInlineReaderBytes + 100, 'b');
    std::fill_n(big.begin(), 4, 0);
    big[0] = 3;
    std::vector<std::uint8_t> borrowed = {4, 0, 0, 0, 'o', 'k'};
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 9, engine::lua::ByteReader(big));
    mgr.CallLuaNetFun("Net", "ReceiveMsg", 10, engine::lua::ByteReader::Over(borrowed));
    std::fill(borrowed.begin(), borrowed.end(), 0);
    big.clear();
    Lua("collectgarbage() collectgarbage()");
    EXPECT_EQ(Lua("return #kept[3]:ReadRemaining() .. '|' .. kept[3].Length .. '|' .. kept[4]:ReadRemaining()"),
              std::to_string(LuaMgr::kInlineReaderBytes + 96) + "|" + std::to_string(LuaMgr::kInlineReaderBytes + 100) +
                  "|ok");
    EXPECT_EQ(Calls(), "7:9/2|8:5/2|9:3/" + std::to_string(LuaMgr::kInlineReaderBytes + 96) + "|10:4/2");
}

TEST_F(LuaHost, AMissingEventDispatcherIsLoggedAndTheStartUpGoesOn) {
    // Once the dispatcher is destroyed (the application is quitting) no new one is made.
    engine::Destroy(EventDispatcher::Instance()->Owner());
    Eng().Frame();
    ASSERT_EQ(EventDispatcher::Instance(), nullptr);
    LuaMgr& mgr = StartHost();
    EXPECT_TRUE(mgr.Started());
    EXPECT_EQ(Lua("return tostring(mainAt ~= nil)"), "true");
    for (const char* name : {"DownLoadText", "GameIntoLogin"})
        EXPECT_EQ(
            log_.Count(LogType::Error, std::string("there is no EventDispatcher, \"") + name + "\" was not dispatched"),
            1)
            << name;
}

TEST_F(LuaHost, TheSavedFormsPassTheirArguments) {
    LuaMgr& mgr = StartHost();
    mgr.CallLuaFuncSaved("Login.SdkInterface", "OnPay", std::string("ok"), 3);
    mgr.CallLuaFuncSavedArgs("Login.SdkInterface", "OnPay", {"a", "b"});
    EXPECT_EQ(Calls(), "OnPay ok+3|OnPay a+b");
    EXPECT_EQ(mgr.FuncDic.size(), 1u);
}

// Key input as GameMgr sees it: escape once per press (it is also a key press), every key
// pressed in a frame, nothing while held.
struct KeyStep {
    enum Kind { Press, Release, Frames, Capture, Uncapture } kind;
    KeyCode key = KeyCode::None;
    int frames = 0;
};
struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
    const char* calls;
};

class LuaHostKeys : public LuaHost, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LuaHostKeys, ReachGameMgr) {
    StartHost();
    for (const KeyStep& step : GetParam().steps) {
        if (step.kind == KeyStep::Press) Input::PressKey(step.key);
        if (step.kind == KeyStep::Release) Input::ReleaseKey(step.key);
        if (step.kind == KeyStep::Frames) Eng().RunFrames(step.frames);
        if (step.kind == KeyStep::Capture) Input::CaptureKeyboard(this);
        if (step.kind == KeyStep::Uncapture) Input::ReleaseKeyboard(this);
    }
    EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LuaHostKeys,
    ::testing::Values(KeyCase{"EscapeCallsExitClickOncePerPress",
                              {{KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 4},  // held
                               {KeyStep::Release, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1}},
                              "ExitClick|OnKeyDown Escape|ExitClick|OnKeyDown Escape"},
                      KeyCase{"EachKeyPressOfAFrameReachesOnKeyDown",
                              {{KeyStep::Press, KeyCode::A},
                               {KeyStep::Press, KeyCode::F5},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::A},
                               {KeyStep::Release, KeyCode::F5},
                               {KeyStep::Frames, KeyCode::None, 2}},
                              "OnKeyDown A|OnKeyDown F5"},
                      // A text field has the keyboard: neither its keys nor Escape reach the game; once it
                      // lets go, the next keys do.
                      KeyCase{"KeysTypedIntoAFieldStayAwayFromGameMgr",
                              {{KeyStep::Capture},
                               {KeyStep::Press, KeyCode::A},
                               {KeyStep::Press, KeyCode::Escape},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::A},
                               {KeyStep::Release, KeyCode::Escape},
                               {KeyStep::Uncapture},
                               {KeyStep::Press, KeyCode::B},
                               {KeyStep::Frames, KeyCode::None, 1},
                               {KeyStep::Release, KeyCode::B},
                               {KeyStep::Press, KeyCode::C},
                               {KeyStep::Frames, KeyCode::None, 1}},
                              "OnKeyDown B|OnKeyDown C"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(LuaHost, FocusPauseAndQuitReachGameMgr) {
    LuaMgr& mgr = StartHost();
    std::vector<std::string> printed;
    mgr.lua->SetPrintSink([&](const std::string& line) { printed.push_back(line); });
    Eng().SetFocus(false);
    Eng().SetPaused(true);
    EXPECT_EQ(Calls(), "Focus false|Pause true");
    ShutdownEngine();
    EXPECT_EQ(printed, std::vector<std::string>{"quit"});
}

TEST_F(LuaHost, SceneLoadsCallOnLevelWasLoadedAndItsErrorsAreLogged) {
    Eng().RegisterScene(
        "Start", [](engine::Scene&) {}, 0);
    Eng().RegisterScene(
        "GameScene", [](engine::Scene&) {}, 1);
    StartHost();
    Lua("levels = {}; function OnLevelWasLoaded(i) levels[#levels + 1] = i; if i == 0 then error('bad level') end end");
    Eng().LoadSceneAsync("GameScene");
    Eng().Frame();
    Eng().LoadSceneAsync("Start");
    Eng().Frame();
    Eng().Frame();
    EXPECT_EQ(Lua("return table.concat(levels, ',')"), "1,0");
    EXPECT_EQ(log_.Count(LogType::Error, "bad level"), 1);
}

TEST_F(LuaHost, AScriptErrorInAnEngineCallbackIsLoggedAndTheGameGoesOn) {
    StartHost();
    Lua("GameMgr.ExitClick = function() error('exit broke') end");
    Input::PressKey(KeyCode::Escape);
    Eng().Frame();
    EXPECT_EQ(log_.Count(LogType::Exception, "exit broke"), 1);
    EXPECT_EQ(log_.Count(LogType::Exception, "stack traceback"), 1);
    Input::ReleaseKey(KeyCode::Escape);
    Input::PressKey(KeyCode::A);
    Eng().Frame();
    EXPECT_EQ(Calls(), "OnKeyDown Escape|OnKeyDown A");
}

TEST_F(LuaHost, ScriptsWaitOnFramesAndListenToTheFrameLoop) {
    Script("Lua/FrameWork/Game.lua", R"(
        ticks = 0
        function Main()
            FrameLoop.OnUpdate:Add(function(dt) ticks = ticks + 1 end)
            coroutine.start(function() coroutine.wait(0.1) waited = Time.frameCount end)
        end
    )");
    StartHost();
    Eng().RunFrames(10);
    EXPECT_EQ(Lua("return ticks"), "11");  // Main ran before frame 2's Update: that frame counts
    EXPECT_EQ(Lua("return waited"), "8");  // Main ran in frame 2; 0.1 s is 6 frames more
}

TEST_F(LuaHost, AFailingFrameLoopListenerIsLoggedWithItsPlaceAndTheOthersStillRun) {
    Script("Lua/FrameWork/Game.lua", R"(
        before, after = 0, 0
        function Main()
            FrameLoop.OnUpdate:Add(function() before = before + 1 end)
            FrameLoop.OnUpdate:Add(function() local t = nil; return t.x end)
            FrameLoop.OnUpdate:Add(function() after = after + 1 end)
        end
    )");
    StartHost();
    Eng().RunFrames(5);
    EXPECT_EQ(Lua("return before .. ' ' .. after"), "6 6");
    EXPECT_EQ(log_.Count(LogType::Error, "Lua/FrameWork/Game.lua:5: attempt to index local 't'"), 6);
}

TEST_F(LuaHost, TheMainScriptCanBeChosen) {
    Script("Lua/UI/Other.lua", "function Main() chosen = 'other' end");
    LuaMgr::SetMainScriptOverride("Other");
    StartHost();
    EXPECT_EQ(Lua("return chosen"), "other");
}

// A start-up that cannot run Main ends in the log, and is reported once, in one line, for the
// client to end with; the host never reports it started.
struct MainCase {
    const char* name;
    const char* mainOverride;  // "" keeps the default main script
    const char* gameScript;    // null keeps the fixture's
    const char* logged;
    const char* reported;  // found in the one line StartFailed carries
};

class LuaHostMainFails : public LuaHost, public ::testing::WithParamInterface<MainCase> {};

TEST_P(LuaHostMainFails, EndsTheStartUpInTheLog) {
    const MainCase& c = GetParam();
    std::vector<std::string> failed;
    LuaMgr::StartFailed.Add([&failed](const std::string& why) { failed.push_back(why); });
    LuaMgr::SetMainScriptOverride(c.mainOverride);
    if (c.gameScript) Script("Lua/FrameWork/Game.lua", c.gameScript);
    StartHost(false);
    Eng().RunFrames(3);
    EXPECT_FALSE(LuaMgr::Instance()->Started());
    EXPECT_EQ(log_.Count(LogType::Exception, c.logged), 1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(c.reported), std::string::npos) << failed[0];
    EXPECT_EQ(failed[0].find('\n'), std::string::npos) << "one line: " << failed[0];
}

INSTANTIATE_TEST_SUITE_P(
    Main, LuaHostMainFails,
    ::testing::Values(MainCase{"AMissingMainScript", "Nowhere", nullptr, "cannot find the script 'Nowhere'",
                               "cannot find the script 'Nowhere'"},
                      MainCase{"AMainScriptWithoutMain", "", "x = 1", "defines no global function Main",
                               "the main script 'Game' defines no global function Main"},
                      MainCase{"ARaisingMain", "", "function Main()\n error('no game today')\n end", "no game today",
                               "Game.lua:2: no game today"}),
    [](const ::testing::TestParamInfo<MainCase>& info) { return std::string(info.param.name); });

}  // namespace
