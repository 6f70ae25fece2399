// The demo game played through the real client: its content packed, torvane-gameserver on
// loopback, the client run headless with a small driver script standing in for the player's
// clicks. Login screen -> SDK login -> the game server's answer and notice -> main menu ->
// settings switched -> the choice still there when the client starts again.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.h"
#include "support/temp_dir.h"
#include "tool_process.h"

extern char** environ;

namespace fs = std::filesystem;
using testtools::Binary;
using testtools::RunTool;

namespace {

constexpr char kOutKey[] = "torvaneDemo";  // 11 characters, as the network manager wants
constexpr char kNotice[] = "今天萝卜加倍，快去跑吧！";

// torvane-gameserver on a free loopback port with a notice to push; stopped with the object.
class GameServer {
public:
    GameServer() {
        std::vector<std::string> args = {
            Binary("tools/gameserver/torvane-gameserver"), "--port", "0", "--out-key", kOutKey, "--notice", kNotice};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~GameServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The player's hands: once the main menu is up, looks at the skills screen, tries the runner,
// opens the settings, switches the music when asked to, and reports what the screens show.
constexpr char kDriver[] = R"(
require "Game"
local demoMain = Main
DemoDriver = {}
function Game.TryEnd() end  -- the driver ends the run
local function waitFor(check) while not check() do coroutine.wait(0.05) end end
local function press(path)
    local button = SceneObject.Find(path):GetComponent(Button)
    print("Driver: press", path, tostring(button:Press()))
end
local function text(path) return SceneObject.Find(path):GetComponent(Text).text end
function DemoDriver.Run(toggle)
    demoMain()
    coroutine.start(function()
        waitFor(function() return MainMenu.MenuPanel.root end)
        print("Driver: progress", text("MainMenu/Progress"))
        press("MainMenu/Skills")
        print("Driver: skills", text("Skills/Line1"), text("Skills/Line6"), text("Skills/Line10"))
        press("Skills/Back")
        press("MainMenu/Runner")
        press("MainMenu/Settings")
        if toggle then press("Settings/Music") end
        print("Driver: settings", text("Settings/Music/Label"), text("Settings/Sound/Label"),
              AudioMgr.Instance:GetMusicVolume(), AudioMgr.Instance:GetSoundVolume())
        -- Back, or the Escape key.
        if toggle then press("Settings/Back") else GameMgr.ExitClick() end
        print("Driver: settings closed", tostring(SceneObject.Find("Settings/Back") == nil))
        Engine.Quit()
    end)
end
)";

// Waits for the login screen to offer another try, takes it once, and reports.
constexpr char kRetryDriver[] = R"(
require "Game"
local demoMain = Main
function Main()
    demoMain()
    coroutine.start(function()
        while not Login.LoginPanel.retry do coroutine.wait(0.05) end
        local enter = SceneObject.Find("LoginScreen/Enter")
        print("Driver: offered", enter.transform:Find("Label").gameObject:GetComponent(Text).text,
              tostring(enter:GetComponent(Button).interactable))
        print("Driver: press", tostring(enter:GetComponent(Button):Press()))
        coroutine.wait(0.05)
        while not Login.LoginPanel.retry do coroutine.wait(0.05) end
        print("Driver: offered again; menu", tostring(MainMenu.MenuPanel.root ~= nil))
        Engine.Quit()
    end)
end
)";

// The runner entered from the menu: the rabbit runs a few hundred frames, the run ends, the end
// screen's way back leads to the menu; entered again, Escape leads back as well.
constexpr char kRunnerDriver[] = R"(
require "Game"
local demoMain = Main
function Game.TryEnd() end  -- the driver ends the run
-- Waits a frame at a time until check() holds or `frames` have gone by; what check() says.
local function waitFor(check, frames)
    local last = Time.frameCount + frames
    while not check() and Time.frameCount < last do coroutine.step() end
    return check()
end
local function find(path) return SceneObject.Find(path) end
local function distance() return UIControl.This.mDistance:GetLenght() end
local function enter()
    waitFor(function() return MainMenu.MenuPanel.root end, 600)
    print("Driver: press runner", tostring(find("MainMenu/Runner"):GetComponent(Button):Press()))
    print("Driver: in the runner", tostring(waitFor(function()
        return MainMenu.IntoMain.InRunner() and find("Canvas/DeathScreen") ~= nil end, 120)))
end
function Main()
    demoMain()
    coroutine.start(function()
        enter()
        local screen = find("Canvas/DeathScreen"):GetComponent(RunnerDeathScreen)
        print("Driver: pictures", tostring(find("Canvas/HUD/RadishNode"):GetComponent(SpriteRenderer).sprite ~= nil))
        local start, from = distance(), Time.frameCount
        waitFor(function() return false end, 300)
        print("Driver: ran", tostring(distance() > start), "over", Time.frameCount - from >= 300)
        -- No hand on the screen: the first obstacle ends the run.
        print("Driver: run over", tostring(waitFor(function() return screen.shown end, 3000)))
        print("Driver: press menu", tostring(find("Canvas/DeathScreen/Panel/Box/Menu"):GetComponent(Button):Press()))
        print("Driver: menu back", tostring(waitFor(function()
            return not MainMenu.IntoMain.InRunner() and MainMenu.MenuPanel.root ~= nil end, 120)))
        enter()
        GameMgr.ExitClick()
        print("Driver: menu back", tostring(waitFor(function()
            return not MainMenu.IntoMain.InRunner() and MainMenu.MenuPanel.root ~= nil end, 120)))
        Engine.Quit()
    end)
end
)";

class DemoGameTest : public ::testing::Test {
protected:
    // Packs the demo content with the driver, for a game server at `gameServer` ("" = none).
    void Pack(const std::string& gameServer) {
        const char* source = std::getenv("TORVANE_SOURCE_DIR");
        ASSERT_TRUE(source) << "TORVANE_SOURCE_DIR is not set";
        const fs::path content = root_ / "content";
        fs::create_directories(content);
        if (runner_) {
            // The demo's content as it ships, the runner with it.
            const auto put = RunTool((fs::path(source) / "scripts" / "demo-content").string(), {content.string()});
            ASSERT_EQ(put.status, 0) << put.err << put.out;
        } else {
            for (const char* folder : {"Lua", "UI", "Resources"})
                fs::copy(fs::path(source) / "content" / folder, content / folder, fs::copy_options::recursive);
        }
        Put("content/Lua/FrameWork/DemoDriver.lua", kDriver);
        Put("content/Lua/FrameWork/DriveToggle.lua", "require 'DemoDriver'\nfunction Main() DemoDriver.Run(true) end");
        Put("content/Lua/FrameWork/DriveLook.lua", "require 'DemoDriver'\nfunction Main() DemoDriver.Run(false) end");
        Put("content/Lua/FrameWork/DriveRetry.lua", kRetryDriver);
        Put("content/Lua/FrameWork/DriveRunner.lua", kRunnerDriver);
        if (!nativeSdk_.empty()) Put("content/Resources/Config/nativeSdk.json", nativeSdk_);
        Put("content/Resources/Config/packageConfig.json",
            std::string(R"({"versionCode": "1.0.0", "channel": "desktop", "luaKey": "Demo-Key-000015", )") +
                R"("netOutKey": ")" + kOutKey + R"(", "netMixKey": "torvane-mix-key!", "demoGameServer": ")" +
                gameServer + R"("})");
        const auto run = RunTool(Binary("tools/pack/torvane-pack"),
                                 {"build", content.string(), (root_ / "out").string(), "--version", "1.0.0", "--url",
                                  "http://127.0.0.1:1/version.json", "--channel", "desktop"});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
    }
    void Put(const std::string& relative, const std::string& text) {
        dir_.Write((fs::relative(root_, dir_.Path()) / relative).string(), text);
    }
    testtools::ToolRun Play(const std::string& main) {
        const std::string out = (root_ / "out").string();
        return RunTool("timeout", {"120", Binary("src/app/torvane"), "--packaged", out, "--app-data", out, "--data",
                                   (root_ / "data").string(), "--headless", "--skip-intro", "--main", main,
                                   // At the real frame rate, so that the game server's answers come
                                   // within the frames they would come in; the frame cap is a guard.
                                   "--max-frames", "6000"});
    }
    // The lines of `out` in which each of `lines` is found, in that order.
    static void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines) {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const auto found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of\n" << out;
            at = found + line.size();
        }
    }
    // Script errors of the content (the launch flow logs its own failures as errors too).
    static void ExpectNoScriptErrors(const std::string& out) {
        for (const char* sign : {"Lua coroutine failed", "attempt to", "stack traceback"})
            EXPECT_EQ(out.find(sign), std::string::npos) << sign << " in\n" << out;
    }
    testsupport::TempDir dir_;
    fs::path root_ = dir_.Path();
    std::string nativeSdk_;  // the desktop SDK stand-in's answers, when not the demo's
    bool runner_ = false;    // the content with the runner (scripts/demo-content)
};

TEST_F(DemoGameTest, LoginThenMenuThenSettingsKeptAcrossARestart) {
    GameServer server;
    ASSERT_GT(server.Port(), 0);
    Pack("127.0.0.1:" + std::to_string(server.Port()));

    const auto first = Play("DriveToggle");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ExpectInOrder(first.out, {
                                 "Settings: music    on    sound    on",
                                 "Login.LoginPanel: shown",
                                 "Login.SdkInterface.OnLoginSuccess",
                                 "Login.LoginPanel:    登录成功，正在连接服务器…",
                                 "Net: sent the login request    1001    for    desktop-player-1",
                                 "Net: the game server answered the login of    desktop-player-1",
                                 "Login.LoginPanel:    欢迎，desktop-player-1",
                                 std::string("Net: the game server pushed its notice:    ") + kNotice,
                                 "Login.LoginPanel: entering the main menu",
                                 "MainMenu.MenuPanel: runner    not in the content",
                                 "MainMenu.MenuPanel: shown with    开始跑酷, 技能与进度, 组件展示, 设置",
                                 "Driver: progress    萝卜 0    最远 0 米    生命 0",
                                 "Driver: press    MainMenu/Runner    false",
                                 "Driver: press    MainMenu/Settings    true",
                                 "Settings: music    off    sound    on",  // said while the click is handled
                                 "Driver: press    Settings/Music    true",
                                 "Driver: settings    音乐：关    音效：开    0    1",
                                 "Driver: press    Settings/Back    true",
                                 "Driver: settings closed    true",
                             });
    ExpectNoScriptErrors(first.out);
    // The SDK's login token goes to the game server; the scripts never print it.
    std::istringstream lines(first.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[LOG_NORMAL]") != std::string::npos)
            EXPECT_EQ(line.find("desktop-token"), std::string::npos) << line;

    // The runner left progress behind (its own keys); the next start shows it and the music
    // stays off from the first line on.
    {
        engine::PrefStore prefs((root_ / "data" / "prefs.sqlite").string());
        ASSERT_TRUE(prefs.Persistent());
        EXPECT_EQ(prefs.GetInt("Settings.MusicOn", -1), 0);
        for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
                 {"MiRadish", 420}, {"MiLenght", 1234}, {"MiLife", 3}, {"MeLife", 2}, {"MeButter", 2}, {"MeMeet", 1}})
            prefs.SetInt(key, value);
    }
    const auto second = Play("DriveLook");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("Settings: music    on"), std::string::npos) << second.out;
    ExpectInOrder(second.out, {
                                  "Settings: music    off    sound    on",
                                  "MainMenu.MenuPanel: shown",
                                  "Driver: progress    萝卜 420    最远 1234 米    生命 3",
                                  "Driver: skills    萝卜：420    乌龟护盾：3 / 4 级    蝴蝶：3 / 3 级",
                                  "Driver: settings    音乐：关    音效：开    0    1",
                                  "GameMgr.ExitClick",
                                  "MainMenu.SettingsPanel: closed",
                                  "Driver: settings closed    true",
                              });
    ExpectNoScriptErrors(second.out);
}

// Without a game server the player still gets in: the login screen says so and the menu opens.
TEST_F(DemoGameTest, WithoutAGameServerTheLoginScreenGoesOnOffline) {
    for (const std::string& address : {std::string(""), std::string("127.0.0.1:1")}) {
        SCOPED_TRACE(address);
        root_ = dir_.Path() / (address.empty() ? "none" : "refused");
        Pack(address);
        const auto run = Play("DriveLook");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ExpectInOrder(run.out, {"Login.SdkInterface.OnLoginSuccess",
                                address.empty() ? "Login.LoginPanel:    离线模式"
                                                : "Login.LoginPanel:    无法连接服务器，离线模式",
                                "MainMenu.MenuPanel: shown", "Driver: settings    音乐：开    音效：开    1    1"});
        ExpectNoScriptErrors(run.out);
    }
}

TEST_F(DemoGameTest, MenuIntoTheRunnerAndBackByItsEndScreenAndByEscape) {
    runner_ = true;
    GameServer server;
    ASSERT_GT(server.Port(), 0);
    Pack("127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(fs::exists(root_ / "out" / "Res" / "ab" / "runner.ab"));
    // The runner's layers and tags are the game's built-in project settings.
    ASSERT_TRUE(fs::exists(root_ / "out" / "Resources" / "Config" / "ProjectSettings.json"));

    const auto run = Play("DriveRunner");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ExpectInOrder(run.out, {
                               "MainMenu.MenuPanel: runner    ready",
                               "MainMenu.MenuPanel: shown",
                               "MainMenu.IntoMain: entering    Runner",
                               "Driver: press runner    true",
                               "scene: Runner",
                               "MainMenu.IntoMain: in the runner",
                               "Driver: in the runner    true",
                               "Driver: pictures    true",
                               "Driver: ran    true    over    true",
                               "Driver: run over    true",
                               "MainMenu.IntoMain: back to the menu",
                               "Driver: press menu    true",
                               "scene: GameScene",
                               "GameMgr.Start: main scene placed",
                               "MainMenu.MenuPanel: runner    ready",
                               "MainMenu.MenuPanel: shown",
                               "Driver: menu back    true",
                               "MainMenu.IntoMain: entering    Runner",
                               "scene: Runner",
                               "Driver: in the runner    true",
                               "GameMgr.ExitClick",
                               "MainMenu.IntoMain: back to the menu",
                               "scene: GameScene",
                               "MainMenu.MenuPanel: shown",
                               "Driver: menu back    true",
                           });
    ExpectNoScriptErrors(run.out);
    for (const char* sign : {"couldn't be loaded", "is not in the content", "has no"})
        EXPECT_EQ(run.out.find(sign), std::string::npos) << sign << " in\n" << run.out;
}

// A refused SDK login leaves the player on the login screen with another try offered; the try
// asks the SDK again.
TEST_F(DemoGameTest, ARefusedSdkLoginOffersAnotherTry) {
    nativeSdk_ = R"({
      "replyTo": { "object": "SDKInterface", "method": "OnMessage" },
      "methods": {
        "InitSDK": { "replies": [ { "delay": 0.1, "message": { "functionName": "OnInitSuccess" } } ] },
        "Login": { "replies": [ { "delay": 0.1, "message": { "functionName": "OnLoginFailed", "reason": "no" } } ] }
      }
    })";
    GameServer server;
    Pack("127.0.0.1:" + std::to_string(server.Port()));
    const auto run = Play("DriveRetry");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ExpectInOrder(run.out, {"Login.SdkInterface.OnLoginFailed", "Login.LoginPanel:    登录失败，请点击重试",
                            "Driver: offered    重新登录    true", "Login.LoginPanel:    正在登录…",
                            "Login: SDK started on channel", "Driver: press    true",
                            "Login.SdkInterface.OnLoginFailed", "Driver: offered again; menu    false"});
    EXPECT_EQ(run.out.find("Net: connected"), std::string::npos) << "no server before a login";
    ExpectNoScriptErrors(run.out);
}

}  // namespace
