// Changed scripts run again in the running machine: a required module takes its new code (and
// the host's saved functions follow), a script that does not compile or fails is reported and
// the game goes on, scripts the game never loaded are left for require.
#include <gtest/gtest.h>

#include "lua/script_reload.h"
#include "lua_host_fixture.h"
#include "resload/file_tool.h"

namespace {

class ScriptReloadTest : public testsupport::LuaHostTest {
protected:
    void SetUp() override {
        Script("Lua/FrameWork/Game.lua",
               "require 'Counter'\n"
               "Keep = 5\n"
               "function Main() end\n");
        Script("Lua/UI/Counter.lua",
               "Counter = { name = ... }\n"
               "function Counter.Version() return 'one' end\n"
               "function Counter.Hit() lastHit = 'one' end\n"
               "return Counter\n");
        Script("Lua/UI/Later.lua", "Later = true\n");
    }

    // What an update installs: the scrambled script in the writable copy.
    void Installed(const std::string& path, const std::string& text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        LoadLuaMgr::EncodeLuaFile(bytes, kKey);
        dir_.Write("data/Res/" + path, std::string(bytes.begin(), bytes.end()));
        FileTool::ForgetAbsolutePaths();
    }
};

TEST_F(ScriptReloadTest, ModulesAreNamedAfterTheirSearchFolder) {
    const struct {
        const char* path;
        const char* module;
    } cases[] = {
        {"Lua/UI/Login/SdkInterface.lua", "Login.SdkInterface"},
        {"Lua/FrameWork/GameMgr.lua", "GameMgr"},
        {"Lua/Binding/Tools.lua", "Tools"},
        {"Lua/Other/A.lua", ""},
        {"Lua/UI/readme.txt", ""},
        {"Lua/UI.lua", ""},
        {"ab/title.ab", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptReload::ModuleOf(c.path), c.module) << c.path;
}

TEST_F(ScriptReloadTest, ARequiredModuleRunsItsNewCodeAndTheHostCallsTheNewFunctions) {
    LuaMgr& host = StartHost();
    host.CallLuaFuncSaved("Counter", "Hit");
    ASSERT_EQ(Lua("return lastHit"), "one");

    Installed("Lua/UI/Counter.lua",
              "Counter = { name = ... }\n"
              "function Counter.Version() return 'two' end\n"
              "function Counter.Hit() lastHit = 'two' end\n"
              "return Counter\n");
    const ScriptReloadResult result = ScriptReload::Apply(host, {"Lua/UI/Counter.lua"}, false);
    EXPECT_EQ(result.reloaded, std::vector<std::string>{"Counter"});
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(Lua("return Counter.Version()"), "two");
    // Run as require runs it, and its result is the loaded module.
    EXPECT_EQ(Lua("return Counter.name"), "Counter");
    EXPECT_EQ(Lua("return tostring(package.loaded.Counter == Counter)"), "true");
    // The host had the old Hit saved: it calls the new one now.
    host.CallLuaFuncSaved("Counter", "Hit");
    EXPECT_EQ(Lua("return lastHit"), "two");
    // What other scripts made stays.
    EXPECT_EQ(Lua("return Keep"), "5");
}

TEST_F(ScriptReloadTest, ABrokenScriptIsReportedWithFileAndLineAndTheGameGoesOn) {
    LuaMgr& host = StartHost();
    const struct {
        const char* name;
        const char* text;
        const char* reported;  // in the error line
        const char* consequence;
        const char* version;  // Counter.Version() afterwards
    } cases[] = {
        {"does not compile", "Counter = {}\nfunction Counter.Version(\n", "Lua/UI/Counter.lua:3:", "keeps its old code",
         "one"},
        {"fails while it runs", "function Counter.Version() return 'half' end\nerror('no counter today')\n",
         "Lua/UI/Counter.lua:2: no counter today", "ran its new code up to this error", "half"},
        {"compiled bytecode", "\x1bLJ\x02", "compiled bytecode", "keeps its old code", "half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        Installed("Lua/UI/Counter.lua", c.text);
        const ScriptReloadResult result = ScriptReload::Apply(host, {"Lua/UI/Counter.lua"}, false);
        EXPECT_TRUE(result.reloaded.empty());
        ASSERT_EQ(result.failed.size(), 1u);
        EXPECT_NE(result.failed[0].find(c.reported), std::string::npos) << result.failed[0];
        EXPECT_EQ(log_.Count(engine::LogType::Error, c.reported), 1);
        EXPECT_EQ(log_.Count(engine::LogType::Error, c.consequence), 1);
        EXPECT_EQ(Lua("return Counter.Version()"), c.version);
    }
    // Mended, it runs again.
    Installed("Lua/UI/Counter.lua", "Counter = {}\nfunction Counter.Version() return 'three' end\n");
    EXPECT_EQ(ScriptReload::Apply(host, {"Lua/UI/Counter.lua"}, false).reloaded, std::vector<std::string>{"Counter"});
    EXPECT_EQ(Lua("return Counter.Version()"), "three");
    // A module that returns nothing counts as loaded, as require has it.
    EXPECT_EQ(Lua("return tostring(package.loaded.Counter)"), "true");
}

TEST_F(ScriptReloadTest, TheMainScriptRunsAgainScriptsNeverLoadedWaitAndNewOnesComeWithTheManifest) {
    Script("Lua/FrameWork/Game.lua",
           "require 'Counter'\n"
           "reloads = {}\n"
           "function OnScriptReloaded(name) reloads[#reloads + 1] = name end\n"
           "function Main() end\n");
    LuaMgr& host = StartHost();

    Installed("Lua/FrameWork/Game.lua",
              "require 'Counter'\n"
              "mainAgain = 'yes'\n"
              "function OnScriptReloaded(name) reloads[#reloads + 1] = name end\n"
              "function Main() end\n");
    Installed("Lua/UI/Later.lua", "Later = 'new'\n");
    const ScriptReloadResult result = ScriptReload::Apply(host, {"Lua/FrameWork/Game.lua", "Lua/UI/Later.lua"}, false);
    EXPECT_EQ(result.reloaded, std::vector<std::string>{"Game"});
    EXPECT_EQ(result.skipped, std::vector<std::string>{"Lua/UI/Later.lua"});
    EXPECT_EQ(Lua("return mainAgain"), "yes");
    // The main script is run, never required: it does not become a loaded module.
    EXPECT_EQ(Lua("return tostring(package.loaded.Game)"), "nil");
    EXPECT_EQ(Lua("return table.concat(reloads, ',')"), "Game");
    // Never loaded: when the game requires it, it gets the new one.
    EXPECT_EQ(Lua("require 'Later'; return Later"), "new");

    // A script the update adds comes with a new manifest.
    Installed("Lua/UI/Fresh.lua", "Fresh = 'fresh'\n");
    testsupport::BundleTree updated(dir_.Path() / "data" / "Res");
    updated.Bundle(
        "lua_list.ab",
        {{"lua_manifest.txt", "Lua/FrameWork/Game.lua\nLua/UI/Counter.lua\nLua/UI/Later.lua\nLua/UI/Fresh.lua\n"}});
    FileTool::ForgetAbsolutePaths();
    EXPECT_EQ(Lua("return tostring(pcall(require, 'Fresh'))"), "false");  // not in the manifest the game has
    const ScriptReloadResult added = ScriptReload::Apply(host, {"Lua/UI/Fresh.lua"}, true);
    EXPECT_EQ(added.skipped, std::vector<std::string>{"Lua/UI/Fresh.lua"});
    EXPECT_EQ(Lua("require 'Fresh'; return Fresh"), "fresh");
}

TEST_F(ScriptReloadTest, NothingRunsBeforeTheScriptsStarted) {
    LuaMgr& host = StartHost(false);
    const ScriptReloadResult result = ScriptReload::Apply(host, {"Lua/UI/Counter.lua"}, false);
    EXPECT_TRUE(result.reloaded.empty());
    EXPECT_EQ(result.skipped, std::vector<std::string>{"Lua/UI/Counter.lua"});
    EXPECT_EQ(log_.Count(engine::LogType::Warning, "the scripts are not running"), 1);
}

}  // namespace
