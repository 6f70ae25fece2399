// Values crossing between Lua and C++ through bound functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/luabind/class_builder.h"
#include "lua_fixture.h"

namespace {

using testsupport::LuaTest;

struct Echo {};
std::int64_t gLastInt64 = 0;

const engine::lua::LuaRegistrar kEcho([] {
    engine::lua::Class<Echo>("Echo")
        .Function("Int", [](int v) { return v; })
        .Function("UInt", [](std::uint32_t v) { return v; })
        .Function("Byte", [](std::uint8_t v) { return v; })
        .Function("Int64", [](std::int64_t v) {
            gLastInt64 = v;
            return v;
        })
        .Function("Float", [](float v) { return v; })
        .Function("Bool", [](bool v) { return v; })
        .Function("Text", [](const std::string& v) { return v; })
        .Function("Bytes", [](const std::vector<std::uint8_t>& v) { return v; })
        .Function("ByteCount", [](const std::vector<std::uint8_t>& v) { return static_cast<int>(v.size()); })
        .Function("Ints", [](std::vector<int> v) {
            int sum = 0;
            for (int x : v) sum += x;
            return sum;
        })
        .Function("Maybe", [](std::optional<int> v) { return v ? *v : -1; })
        .Function("Pair", []() { return std::make_pair(std::string("a"), 2); });
});

struct Case {
    const char* call;
    const char* expected;  // tostring of the result, or the error text it must contain
    bool fails;
};

class Conversions : public LuaTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Conversions, ValueOrClearError) {
    const Case& c = GetParam();
    const std::string code = std::string("return tostring(") + c.call + ")";
    if (c.fails) {
        const std::string error = ErrorOf(code);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.call << " raised: " << error;
    } else {
        EXPECT_EQ(Eval<std::string>(code), c.expected) << c.call;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Case{"Echo.Int(42)", "42", false}, Case{"Echo.Int(-7.9)", "-7", false}, Case{"Echo.Int('17')", "17", false},
        Case{"Echo.Int(2^31)", "bad argument #1 to 'Echo.Int' (number out of range for int)", true},
        Case{"Echo.Int('abc')", "number expected, got string", true},
        Case{"Echo.Int(nil)", "number expected, got nil", true},
        Case{"Echo.Int(0/0)", "out of range", true},
        Case{"Echo.UInt(4294967295)", "4294967295", false}, Case{"Echo.UInt(-1)", "out of range", true},
        Case{"Echo.Byte(256)", "out of range", true}, Case{"Echo.Int64(2^53)", "9.007199254741e+15", false},
        Case{"Echo.Float(0.5)", "0.5", false}, Case{"Echo.Float('x')", "number expected, got string", true},
        Case{"Echo.Bool(true)", "true", false}, Case{"Echo.Bool(nil)", "false", false},
        Case{"Echo.Bool(1)", "boolean expected, got number", true}, Case{"Echo.Text(12)", "12", false},
        Case{"Echo.Text(nil)", "", false}, Case{"Echo.Text({})", "string expected, got table", true},
        Case{"Echo.ByteCount('a\\0b\\0')", "4", false}, Case{"Echo.Bytes('x\\0y') == 'x\\0y'", "true", false},
        Case{"Echo.Ints({1, 2, 3})", "6", false}, Case{"Echo.Ints({1, 'z'})", "element 2: number expected", true},
        Case{"Echo.Maybe(nil)", "-1", false}, Case{"Echo.Maybe(5)", "5", false},
        Case{"select('#', Echo.Pair())", "2", false}));

TEST_F(LuaTest, SixtyFourBitIntegersStayExactFromDecimalText) {
    lua_.DoString("Echo.Int64('9007199254740993')");
    EXPECT_EQ(gLastInt64, 9007199254740993LL);  // 2^53 + 1: no double holds it
    lua_.DoString("Echo.Int64(-9007199254740992)");
    EXPECT_EQ(gLastInt64, -9007199254740992LL);
    ExpectError("Echo.Int64('99999999999999999999')", "out of range");
}

TEST_F(LuaTest, ValuesOfExposedClassesAreCopiesWithFieldsAndArithmetic) {
    EXPECT_EQ(Eval<std::string>(R"(
        local a = Vector3.New(1, 2, 3)
        local b = a                       -- the same userdata
        local c = a + Vector3.one * 2 - Vector3.New(0, 0, 1) / 1
        a.x = 10
        return tostring(b.x) .. " " .. tostring(c) .. " " .. tostring(-Vector2.New(1, 2)) ..
               " " .. tostring(Vector3.New(1, 1, 1) == Vector3.one) .. " " .. tostring(2 * Vector2.one == Vector2.New(2, 2))
    )"),
              "10 (3.000000, 4.000000, 4.000000) (-1.000000, -2.000000) true true");
    // A value taken from an object is a copy: changing it does not move the object.
    EXPECT_EQ(Eval<std::string>(R"(
        local t = SceneObject.New("v").transform
        local p = t.localPosition
        p.x = 5
        local before = t.localPosition.x
        t.localPosition = p
        return tostring(before) .. " " .. tostring(t.localPosition.x)
    )"),
              "0 5");
    ExpectError("return Vector3.New(1, 2, 3) + 1", "bad argument #2 to 'Vector3.__add' (Vector3 expected, got number)");
}

}  // namespace
