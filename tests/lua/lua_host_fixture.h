#pragma once
// A packaged content tree with scrambled scripts and their manifest bundle, the package
// configuration with the script key, and a LuaMgr started over it on the simulated clock.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/process_reset.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "lua/lua_mgr.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"
#include "support/bundle_tree.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"
#include "util/event_dispatcher.h"

namespace testsupport {

class LuaHostTest : public EngineTest {
protected:
    static inline const std::string kKey = "Host-Test-Key15";

    LuaHostTest() {
        engine::Paths::SetPackagedFolder((dir_.Path() / "packaged").string());
        engine::Paths::SetWritableDataFolder((dir_.Path() / "data").string());
        engine::Paths::SetAppDataFolder((dir_.Path() / "app").string());
        engine::BuiltinResources::Register("Config/packageConfig", R"({"luaKey": ")" + kKey + R"("})");
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::ResetProcessState();
    }

    // A script at its manifest path ("Lua/FrameWork/Game.lua"), scrambled into the packaged copy.
    void Script(const std::string& path, const std::string& text) { scripts_[path] = text; }

    // Writes the tree and starts the manager; runs frames until Main returned (or gives up).
    LuaMgr& StartHost(bool waitForMain = true) {
        std::string manifest;
        for (const auto& [path, text] : scripts_) {
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            LoadLuaMgr::EncodeLuaFile(bytes, kKey);
            dir_.Write("packaged/Res/" + path, std::string(bytes.begin(), bytes.end()));
            manifest += path + "\n";
        }
        tree_.Bundle("lua_list.ab", {{"lua_manifest.txt", manifest}});
        tree_.WriteManifest();
        LuaMgr& mgr = *LuaMgr::Instance();
        if (waitForMain) Eng().RunUntil([&] { return mgr.Started(); }, 10);
        return mgr;
    }
    // Runs a chunk in the manager's state and returns its result as text.
    std::string Lua(const std::string& code) {
        engine::lua::LuaRef r = LuaMgr::Instance()->lua->DoString(code);
        lua_State* L = LuaMgr::Instance()->lua->L();
        r.Push(L);
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : std::string("(") + luaL_typename(L, -1) + ")";
        lua_pop(L, 1);
        return out;
    }

    TempDir dir_;
    BundleTree tree_{dir_.Path() / "packaged" / "Res"};
    std::map<std::string, std::string> scripts_;
};

}  // namespace testsupport
