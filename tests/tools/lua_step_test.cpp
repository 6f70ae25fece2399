// torvane-pack build's script step, run as the program, and the client's script loader over
// what it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <filesystem>

#include "engine/asset/asset_locator.h"
#include "engine/core/process_reset.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"
#include "tool_process.h"

namespace fs = std::filesystem;

namespace {

// Each test writes a content tree under a temporary folder with Put, runs the real packer over it
// with Build, and checks the exit status, the messages and the tree under Out. The first test goes
// on to load that tree with the client's own loaders in this process, so what the packer writes
// and what the client reads are held to the same format.
class ScriptStep : public testsupport::EngineTest {
protected:
    // The loaders are process-wide instances and the paths are set through static calls, so the
    // process state is reset after each test, once the base fixture has finished its own teardown.
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }
    testtools::ToolRun Build() {
        return testtools::RunTool(testtools::Binary("tools/pack/torvane-pack"),
                                  {"build", (dir_.Path() / "content").string(), Out().string(), "--version", "1.0.0",
                                   "--url", "http://127.0.0.1:1/version.json"});
    }
    fs::path Out() const { return dir_.Path() / "out"; }
    void Put(const std::string& relative, const std::string& bytes) const { dir_.Write("content/" + relative, bytes); }

    testsupport::TempDir dir_;
};

// An array, not a pointer: the size check below takes sizeof and drops the terminating zero.
const char kGame[] = "require 'Login.SdkInterface'\nfunction Main() return 'main' end\n";
const char kSdk[] = "Login = Login or {}\nLogin.SdkInterface = {}\n";

TEST_F(ScriptStep, ScriptsAreScrambledListedAndReadableByTheClient) {
    Put("Lua/FrameWork/Game.lua", kGame);
    Put("Lua/UI/Login/SdkInterface.lua", kSdk);
    Put("Lua/Stray.lua", "-- not under a search folder");
    Put("Lua/UI/readme.txt", "not a script");
    Put("UI/words.txt", "hello");
    Put("Resources/Config/packageConfig.json", R"({"luaKey": "Test-Key-015-ab"})");
    const auto run = Build();
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // Game.lua, SdkInterface.lua and Stray.lua make the three. A script outside the search folders
    // gets a note but is still packed; readme.txt does not count.
    EXPECT_NE(run.out.find("scripts: 3 scrambled"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("note: Lua/Stray.lua is outside"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(Out() / "Res/Lua/UI/readme.txt"));
    const std::string stored = testsupport::ReadFile(Out() / "Res/Lua/FrameWork/Game.lua");
    // Scrambling keeps the length, so only the bytes may differ.
    EXPECT_EQ(stored.size(), sizeof kGame - 1);
    EXPECT_NE(stored, kGame);

    // The client, over the built tree: manifest from the bundle, key from the shipped configuration.
    engine::Paths::SetPackagedFolder(Out().string());
    // The folders are set before the loaders start, and the bundle loader starts before the script
    // loader, which takes its manifest from a bundle.
    engine::Paths::SetAppDataFolder(Out().string());
    engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
    LoadABMgr::Instance()->InitSync();
    LoadLuaMgr& scripts = *LoadLuaMgr::Instance();
    scripts.Init();
    EXPECT_EQ(scripts.luaList, (std::unordered_set<std::string>{"Lua/FrameWork/Game.lua", "Lua/Stray.lua",
                                                                "Lua/UI/Login/SdkInterface.lua"}));
    // A script is asked for by its path below a search folder, without the extension: "Game" finds
    // Lua/FrameWork/Game.lua, and "Login/SdkInterface" finds Lua/UI/Login/SdkInterface.lua.
    const auto game = scripts.ReadLuaFile("Game");
    ASSERT_TRUE(game);
    EXPECT_EQ(std::string(game->begin(), game->end()), kGame);
    const auto sdk = scripts.ReadLuaFile("Login/SdkInterface");
    ASSERT_TRUE(sdk);
    EXPECT_EQ(std::string(sdk->begin(), sdk->end()), kSdk);
    // The manifest is sorted by path, and each path ends with a newline, the last one included.
    EXPECT_EQ(LoadABMgr::Instance()->LoadTextAssetSync(LoadLuaMgr::LUA_LIST)->Text(),
              "Lua/FrameWork/Game.lua\nLua/Stray.lua\nLua/UI/Login/SdkInterface.lua\n");
}

TEST_F(ScriptStep, ScriptsWithoutAKeyAreRefused) {
    Put("Lua/UI/Game.lua", kGame);
    Put("Resources/Config/packageConfig.json", R"({"channel": "demo"})");
    const auto run = Build();
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("gives no \"luaKey\" text"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Out() / "Res"));
}

TEST_F(ScriptStep, AKeyThatIsNotFifteenAsciiCharactersIsRefusedInOneLine) {
    // The third key has 14 characters but 15 bytes in UTF-8, as its accented letter takes two. A
    // check of the byte count alone would accept it, and its message gives no count.
    for (const auto& [key, fault] :
         std::vector<std::pair<std::string, std::string>>{{"torvane-demo-key", "must be 15 ASCII characters, not 16"},
                                                          {"short", "must be 15 ASCII characters, not 5"},
                                                          {"Key-\u00e9-00000015", "must be 15 ASCII characters"}}) {
        SCOPED_TRACE(key);
        Put("Lua/UI/Game.lua", kGame);
        Put("Resources/Config/packageConfig.json", R"({"luaKey": ")" + key + R"("})");
        const auto run = Build();
        EXPECT_NE(run.status, 0);
        const std::string line = "Resources/Config/packageConfig.json: \"luaKey\" " + fault +
                                 ": the client could not unscramble the scripts\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // No pass leaves a Res folder behind, so this check holds for each key although the passes
        // share one output folder.
        EXPECT_FALSE(fs::exists(Out() / "Res"));
    }
}

// There is no packageConfig.json at all here, and the build still succeeds, without a script
// manifest bundle.
TEST_F(ScriptStep, ContentWithoutScriptsNeedsNoKey) {
    Put("UI/words.txt", "hello");
    const auto run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(Out() / "Res/ab/lua_list.ab"));
}

}  // namespace
