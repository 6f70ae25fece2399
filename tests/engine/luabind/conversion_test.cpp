// Values crossing between Lua and C++ through bound functions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/luabind/class_builder.h"
#include "lua_fixture.h"

namespace {

using testsupport::LuaTest;

// Sends values from Lua through bound functions that mostly return what they were given, so each
// result shows the argument conversion followed by the return conversion. Simple cases live in a
// table of calls, each wrapped in tostring and compared with a text or an error fragment. The
// separate tests after it cover 64-bit integers, where a printed number could hide a lost digit,
// and value classes such as Vector3, where aliasing matters.
struct Echo {};
// Holds what C++ actually received, so a test can check the inward conversion without going
// through the return conversion or tostring.
std::int64_t gLastInt64 = 0;

// Form and Later are overload sets. Form separates its versions by argument count and by whether
// the second argument is a function; Later by whether the first argument is a function or a
// number. Both report whether the callback they got is empty.
const engine::lua::LuaRegistrar kEcho([] {
    engine::lua::Class<Echo>("Echo")
        .Function("Int", [](int v) { return v; })
        .Function("UInt", [](std::uint32_t v) { return v; })
        .Function("Byte", [](std::uint8_t v) { return v; })
        .Function("Int64",
                  [](std::int64_t v) {
                      gLastInt64 = v;
                      return v;
                  })
        .Function("UInt64", [](std::uint64_t v) { return v; })
        .Function("Float", [](float v) { return v; })
        .Function("Bool", [](bool v) { return v; })
        .Function("Text", [](const std::string& v) { return v; })
        .Function("Bytes", [](const std::vector<std::uint8_t>& v) { return v; })
        .Function("ByteCount", [](const std::vector<std::uint8_t>& v) { return static_cast<int>(v.size()); })
        .Function("Ints",
                  [](std::vector<int> v) {
                      // A sum proves that the elements were converted, not just counted: {1, 2, 3}
                      // gives 6.
                      int sum = 0;
                      for (int x : v) sum += x;
                      return sum;
                  })
        .Function("Maybe", [](std::optional<int> v) { return v ? *v : -1; })
        .Function("Pair", []() { return std::make_pair(std::string("a"), 2); })
        // Overloads told apart by count and type, for the rules on trailing nils and callbacks.
        .Function("Form", [](int) { return std::string("one"); })
        .Function("Form", [](int, int) { return std::string("two"); })
        .Function("Form",
                  [](int, const engine::lua::LuaFunction& fn) { return std::string(fn ? "callback" : "no callback"); })
        .Function("Later",
                  [](const engine::lua::LuaFunction& fn) { return std::string(fn ? "callback" : "no callback"); })
        .Function("Later",
                  [](int, const std::function<void()>& fn) { return std::string(fn ? "delegate" : "no delegate"); });
});

// One row of the table: a Lua expression and its outcome.
struct Case {
    const char* call;
    const char* expected;  // tostring of the result, or the error text it must contain
    // Chooses the comparison: true looks for expected anywhere in the error, false requires the
    // whole result text to be equal.
    bool fails;
};

class Conversions : public LuaTest, public ::testing::WithParamInterface<Case> {};

// The call is evaluated inside tostring, so a nil, a boolean and cdata can all be compared as
// text. A failing row prints its own expression, since the generated test names carry only an
// index.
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

// Fractions are cut toward zero (-7.9 gives -7) and numeric strings are accepted, but out-of-range
// values are refused, not wrapped: 256 would become 0 as a byte, and -1LL would become 4294967295
// as a uint32. A nil string reads as empty, while a nil number or boolean is an error. 2^53
// returns as an ordinary number, which tostring shortens to 14 significant digits; 2^53 + 1
// returns as cdata and prints every digit with an LL suffix. Doubled backslashes leave the escape
// for Lua to read.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Case{"Echo.Int(42)", "42", false}, Case{"Echo.Int(-7.9)", "-7", false}, Case{"Echo.Int('17')", "17", false},
        Case{"Echo.Int(2^31)", "bad argument #1 to 'Echo.Int' (number out of range for int)", true},
        Case{"Echo.Int('abc')", "number expected, got string", true},
        Case{"Echo.Int(nil)", "number expected, got nil", true}, Case{"Echo.Int(0/0)", "out of range", true},
        Case{"Echo.UInt(4294967295)", "4294967295", false}, Case{"Echo.UInt(-1)", "out of range", true},
        Case{"Echo.Byte(256)", "out of range", true}, Case{"Echo.Int64(2^53)", "9.007199254741e+15", false},
        Case{"Echo.Float(0.5)", "0.5", false}, Case{"Echo.Float('x')", "number expected, got string", true},
        Case{"Echo.Bool(true)", "true", false}, Case{"Echo.Bool(nil)", "boolean expected, got nil", true},
        Case{"Echo.Bool()", "boolean expected, got no value", true},
        Case{"Echo.Bool(1)", "boolean expected, got number", true}, Case{"Echo.Text(12)", "12", false},
        Case{"Echo.Text(nil)", "", false}, Case{"Echo.Text({})", "string expected, got table", true},
        Case{"Echo.ByteCount('a\\0b\\0')", "4", false}, Case{"Echo.Bytes('x\\0y') == 'x\\0y'", "true", false},
        Case{"Echo.Ints({1, 2, 3})", "6", false}, Case{"Echo.Ints({1, 'z'})", "element 2: number expected", true},
        Case{"Echo.Maybe(nil)", "-1", false}, Case{"Echo.Maybe(5)", "5", false},
        Case{"select('#', Echo.Pair())", "2", false},
        // int64 / uint64 cdata where an integer is expected, and 64-bit results beyond 2^53
        Case{"Echo.Int(5LL)", "5", false}, Case{"Echo.Int(4294967296LL)", "out of range for int", true},
        Case{"Echo.Byte(255ULL)", "255", false}, Case{"Echo.UInt(-1LL)", "out of range", true},
        Case{"Echo.Int64(9007199254740993LL)", "9007199254740993LL", false},
        Case{"Echo.Int64(-9223372036854775807LL - 1)", "-9223372036854775808LL", false},
        Case{"Echo.Int64(18446744073709551615ULL)", "out of range", true},
        Case{"Echo.UInt64(18446744073709551615ULL)", "18446744073709551615ULL", false},
        Case{"Echo.UInt64(-1LL)", "out of range", true}, Case{"Echo.UInt64(2^53)", "9.007199254741e+15", false},
        Case{"Echo.Int(require('ffi').new('int[1]'))", "number expected, got cdata", true},
        // trailing nils are absent; nil for a callback is no callback
        Case{"Echo.Form(1, nil)", "one", false}, Case{"Echo.Form(1, nil, nil)", "one", false},
        Case{"Echo.Form(1, 2, nil)", "two", false}, Case{"Echo.Form(1, print)", "callback", false},
        Case{"Echo.Form(1, 'x')", "no form of 'Echo.Form' takes (number, string)", true},
        Case{"Echo.Later(nil)", "no callback", false}, Case{"Echo.Later()", "no callback", false},
        Case{"Echo.Later(3, nil)", "no delegate", false}, Case{"Echo.Later(3, print)", "delegate", false}));

// The eight bytes are little-endian: seven of 255 and a top byte of 127 make 2^63 - 1.
TEST_F(LuaTest, SixtyFourBitIntegersBeyondADoubleReachScriptsExactlyAndComeBack) {
    // The largest long a frame can carry: a double would round it to 2^63.
    EXPECT_EQ(Eval<std::string>(R"(
        local r = ByteReader.New('\255\255\255\255\255\255\255\127')
        local v = r:ReadLong()
        return type(v) .. " " .. tostring(v) .. " " .. tostring(Echo.Int64(v) == v)
    )"),
              "cdata 9223372036854775807LL true");
    // The script compared the returned value; this confirms the C++ function saw the same one.
    EXPECT_EQ(gLastInt64, INT64_MAX);
    // The inner result is used in Lua arithmetic before it is passed back, so a returned 64-bit
    // value must work as an operand: -9007199254740995 - 1 gives -9007199254740996.
    lua_.DoString("Echo.Int64(Echo.Int64(-9007199254740995LL) - 1)");
    EXPECT_EQ(gLastInt64, -9007199254740996LL);
}

TEST_F(LuaTest, SixtyFourBitIntegersStayExactFromDecimalText) {
    // Passed as a string because a plain Lua number literal would already have been rounded to
    // 9007199254740992 before the call.
    lua_.DoString("Echo.Int64('9007199254740993')");
    EXPECT_EQ(gLastInt64, 9007199254740993LL);  // 2^53 + 1: no double holds it
    // A plain number is fine here, since -2^53 is exact as a double.
    lua_.DoString("Echo.Int64(-9007199254740992)");
    EXPECT_EQ(gLastInt64, -9007199254740992LL);
    // Twenty nines are about 10^20, past the int64 limit of roughly 9.2 * 10^18, and the text is
    // refused, not clamped.
    ExpectError("Echo.Int64('99999999999999999999')", "out of range");
}

TEST_F(LuaTest, ValuesOfExposedClassesAreCopiesWithFieldsAndArithmetic) {
    // Assignment in Lua shares the userdata, so b.x follows a.x to 10. The sum c was computed
    // earlier into a new value and keeps its numbers: (1, 2, 3) + (2, 2, 2) - (0, 0, 1) = (3, 4,
    // 4). The last comparison puts the number on the left of the multiplication, so both operand
    // orders are covered.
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
    // The left operand is argument 1 of the metamethod, so the number is reported as argument 2.
    ExpectError("return Vector3.New(1, 2, 3) + 1", "bad argument #2 to 'Vector3.__add' (Vector3 expected, got number)");
}

}  // namespace
