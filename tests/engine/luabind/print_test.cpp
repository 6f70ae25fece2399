/*
 * Runs Lua print calls and compares the text that comes out. The first two tests read printed_,
 * which gains one entry for each successful print call, while the last one builds a bare LuaState
 * and finds its line in the engine log.
 */
#include <regex>
#include <string>

#include "lua_fixture.h"

namespace {

using testsupport::LuaTest;

TEST_F(LuaTest, PrintJoinsItsArgumentsWithFourSpaces) {
    lua_.DoString("n = 12; print(nil, true, false, n, 'text', 1.5)");
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0], "nil    true    false    12    text    1.5");
    EXPECT_EQ(Eval<std::string>("return type(n)"), "number");  // printing did not turn it into text

    lua_.DoString("print({}, print, coroutine.create(print))");
    // Addresses change from run to run, so only their shape is matched; regex_match must cover the
    // whole line, which rules out stray text at either end.
    ASSERT_EQ(printed_.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(printed_[1], std::regex("table:0x[0-9a-f]+    function:0x[0-9a-f]+    thread:0x[0-9a-f]+")))
        << printed_[1];
    lua_.DoString("print()");
    EXPECT_EQ(printed_.back(), "");
}

TEST_F(LuaTest, PrintUsesTostringMetamethods) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the exact digits show that the
    // LL value was not converted on its way out.
    lua_.DoString(R"lua(
        local point = setmetatable({}, {__tostring = function() return "(1, 2)" end})
        print(point, Vector3.New(1, 2, 3), 9007199254740993LL)
    )lua");
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0], "(1, 2)    (1.000000, 2.000000, 3.000000)    9007199254740993LL");
    ExpectError("print(setmetatable({}, {__tostring = function() return {} end}))", "must return a string");
    ExpectError("print(setmetatable({}, {__tostring = function() error('no text') end}))", "no text");
}

TEST(LuaPrint, GoesToTheEngineLogWithoutASink) {
    testsupport::LogCapture log;
    engine::lua::LuaState lua;
    lua.DoString("print('to the log', 1)");
    EXPECT_EQ(log.Count(engine::LogType::Log, "to the log    1"), 1);
}

}  // namespace
