// Scripts found and read through the host's file hooks (packaged mode).
#include <map>
#include <string>
#include <vector>

#include "lua_fixture.h"
#include "support/temp_dir.h"

namespace {

using engine::lua::LuaException;

// A packaged-mode VM whose two hooks answer from files_. The first turns a module name into a
// path, or an empty string when the name is unknown; the second returns the content, or nullopt.
// asked_ keeps the name of each path lookup in order, so a test can tell a cached module from one
// that was looked up again.
class PackagedScripts : public testsupport::LuaTest {
protected:
    // Packaged mode and the hooks are in place before Start, so the VM never starts with the plain
    // file lookup.
    void SetUp() override {
        lua_.SetPackaged(true);
        lua_.SetFileHooks({[this](const std::string& name) {
                               asked_.push_back(name);
                               return files_.count(name) ? "/content/" + name + ".lua" : std::string();
                           },
                           [this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
                               auto it = files_.find(name);
                               // The marker text makes the path lookup succeed and the read fail,
                               // which keeps "could not be read" apart from "no script" in the
                               // errors.
                               if (it == files_.end() || it->second == "<unreadable>") return std::nullopt;
                               return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
                           }});
        lua_.Start();
    }
    std::map<std::string, std::string> files_;
    std::vector<std::string> asked_;
};

TEST_F(PackagedScripts, RequireAndRunGoThroughTheHooks) {
    files_["Login/SdkInterface"] = "local M = {} function M.Hi() return 'hi' end return M";
    files_["Game"] = "local sdk = require 'Login.SdkInterface'; function Main() return sdk.Hi() end; return 'ran'";
    EXPECT_EQ(Eval<std::string>("return type(require)"), "function");
    engine::lua::LuaRef result = lua_.DoFile("Game");
    EXPECT_EQ(lua_.GetFunction("Main").Invoke<std::string>(), "hi");
    // The script wrote Login.SdkInterface with a dot, yet the hook receives it with a slash: names
    // are converted before they reach the host.
    EXPECT_EQ(asked_, (std::vector<std::string>{"Game", "Login/SdkInterface"}));
    // A module runs once.
    lua_.DoString("require 'Login.SdkInterface'; require 'Login.SdkInterface.lua'");
    EXPECT_EQ(asked_.size(), 3u);  // the ".lua" spelling is another name for require
}

TEST_F(PackagedScripts, MissingBrokenAndUnreadableScriptsAreReportedToTheScript) {
    files_["Broken"] = "return +";
    files_["Locked"] = "<unreadable>";
    ExpectError("require 'Nowhere'", "no script 'Nowhere' in the script list");
    ExpectError("require 'Broken'", "error loading module 'Broken' from '/content/Broken.lua'");
    ExpectError("require 'Locked'", "could not be read");
    // DoFile is called from C++, so here the missing script surfaces as a LuaException.
    EXPECT_THROW(lua_.DoFile("Nowhere"), LuaException);
    // Native modules still come from the preload table; files outside the hooks do not load.
    EXPECT_EQ(Eval<std::string>("return type(require 'cjson') .. package.cpath"), "table");
}

// Compiled chunks never reach the VM's bytecode reader, however they come.
TEST_F(PackagedScripts, CompiledBytecodeIsRefusedNamingTheFile) {
    const std::string compiled = Eval<std::string>("return string.dump(function() return 1 end)");
    // A precompiled Lua chunk starts with the escape byte; this confirms that the sample really is
    // one before the refusals are tested.
    ASSERT_EQ(compiled[0], '\x1b');
    files_["Compiled"] = compiled;
    // Nine bytes keep the leading escape byte but cannot form a whole chunk. The same message is
    // expected, so a damaged chunk must not end in some other loading error.
    files_["Truncated"] = compiled.substr(0, 9);
    for (const std::string name : {"Compiled", "Truncated"}) {
        const std::string line =
            "the script '/content/" + name + ".lua' is compiled bytecode: only script text is loaded";
        ExpectError("require '" + name + "'", line);
        // The full message is compared, so the exception is caught by hand. ADD_FAILURE records a
        // missing throw and lets the loop go on to the next name.
        try {
            lua_.DoFile(name);
            ADD_FAILURE() << name << " was run";
        } catch (const LuaException& e) {
            EXPECT_EQ(e.Message(), line);
        }
    }
    // The same rule must hold for a plain file in an added folder, which does not come through the
    // hooks.
    testsupport::TempDir dir;
    dir.Write("proto/dumped.lua", compiled);
    lua_.AddSearchPath(dir.Str() + "/proto");
    ExpectError("require 'dumped'", "/proto/dumped.lua' is compiled bytecode");
}

TEST_F(PackagedScripts, AddedSearchFoldersAreTheOnlyPlainFilesSeen) {
    testsupport::TempDir dir;
    dir.Write("proto/helper.lua", "return 'from folder'");
    // files_ is empty here, so the hooks know no 'helper' and only the folder can supply it.
    lua_.AddSearchPath(dir.Str() + "/proto");
    EXPECT_EQ(Eval<std::string>("return require 'helper'"), "from folder");
}

TEST(LuaFiles, OutsidePackagedModeScriptsAreFilePaths) {
    testsupport::TempDir dir;
    dir.Write("plain.lua", "return 40 + 2");
    engine::lua::LuaState lua;
    // The path is given without its extension and still finds plain.lua.
    engine::lua::LuaRef r = lua.DoFile(dir.Str() + "/plain");
    // Push leaves the value on the Lua stack, so each Push here is paired with a lua_pop that
    // restores the stack height.
    r.Push(lua.L());
    EXPECT_EQ(lua_tointeger(lua.L(), -1), 42);
    lua_pop(lua.L(), 1);
    lua.DoString("return string.dump(function() return 1 end)").Push(lua.L());
    std::size_t size = 0;
    const char* dumped = lua_tolstring(lua.L(), -1, &size);
    // Bytecode can contain zero bytes, so the string is built with the explicit size. The write
    // comes before the pop because the pointer from lua_tolstring is only good while the value is
    // on the stack.
    dir.Write("dumped.lua", std::string(dumped, size));
    lua_pop(lua.L(), 1);
    try {
        lua.DoFile(dir.Str() + "/dumped.lua");
        ADD_FAILURE() << "bytecode was run";
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(),
                  "the script '" + dir.Str() + "/dumped.lua' is compiled bytecode: only script text is loaded");
    }
}

}  // namespace
