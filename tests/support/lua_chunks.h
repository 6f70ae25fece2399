#pragma once
// A Lua state with the native modules and every exposed class, and the helpers tests use to run
// chunks in it. Mixed into a fixture after the base that starts the engine, so the state is made
// after the engine and gone before it.

#include <gtest/gtest.h>

#include <string>

#include "engine/luabind/lua_state.h"

namespace testsupport {

class LuaChunks {
protected:
    LuaChunks() {
        lua_.OpenNativeModules();
        lua_.BindAll();
    }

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
};

}  // namespace testsupport
