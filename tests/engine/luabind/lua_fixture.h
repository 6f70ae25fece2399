#pragma once
// A headless engine with a Lua state that has the native modules and every exposed class.

#include <gtest/gtest.h>

#include <string>

#include "engine/luabind/lua_state.h"
#include "support/engine_fixture.h"

namespace testsupport {

class LuaTest : public EngineTest {
protected:
    LuaTest() {
        lua_.OpenNativeModules();
        lua_.BindAll();
        lua_.SetPrintSink([this](const std::string& line) { printed_.push_back(line); });
    }
    void TearDown() override { EngineTest::TearDown(); }

    // Runs the chunk and converts its first result.
    template <typename T>
    T Eval(const std::string& code) {
        engine::lua::LuaRef r = lua_.DoString(code);
        lua_State* L = lua_.L();
        r.Push(L);
        T value = engine::lua::Get<T>(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // The message of the LuaException the chunk raises ("" when it raises none).
    std::string ErrorOf(const std::string& code) {
        try {
            lua_.DoString(code);
        } catch (const engine::lua::LuaException& e) {
            return e.Message();
        }
        return "";
    }
    // The chunk raises an error whose message contains `fragment`.
    void ExpectError(const std::string& code, const std::string& fragment) {
        const std::string error = ErrorOf(code);
        EXPECT_NE(error.find(fragment), std::string::npos) << code << "\n  raised: " << error;
    }

    engine::lua::LuaState lua_;
    std::vector<std::string> printed_;
};

}  // namespace testsupport
