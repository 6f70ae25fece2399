// The native modules scripts require: lpeg, cjson, cjson.safe, struct, pb.
#include <google/protobuf/descriptor.pb.h>

#include <string>

#include "lua_fixture.h"

namespace {

using testsupport::LuaTest;

// Requires each native module from a script and checks its results on small inputs, then its error
// messages on bad ones. The struct formats are a table of cases that are packed, compared as hex
// and unpacked again. The pb tests need a schema first: DemoDescriptors builds a serialized
// descriptor set in memory, and the fixture loads it before each test so that messages can be
// encoded and decoded by name. Expected errors are matched by fragment, so a change to a message's
// wording has to be made here too.
TEST_F(LuaTest, LpegMatchesAndCaptures) {
    // In lpeg, * means sequence, ^1 one or more and ^0 zero or more. match returns one value per
    // capture, so the braces gather 10, 20 and 3 into a table for concat.
    EXPECT_EQ(Eval<std::string>(R"(
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09")^1)
        local list = digits * ("," * digits)^0
        return table.concat({ list:match("10,20,3") }, "+")
    )"),
              "10+20+3");
}

TEST_F(LuaTest, CjsonRaisesAndTheSafeVariantReturnsTheError) {
    // A Lua table cannot store nil, so a JSON null decodes to the cjson.null marker; comparing
    // with it gives the final true.
    EXPECT_EQ(Eval<std::string>(R"(
        local cjson = require "cjson"
        local t = cjson.decode('{"a":[1,2,{"b":"x"}],"n":null}')
        return cjson.encode({ t.a[3].b, #t.a, t.n == cjson.null })
    )"),
              R"(["x",3,true])");
    ExpectError("require('cjson').decode('{bad')", "Expected object key string");
    // Only the start of the text is compared: it shows that nil came back with a message, without
    // fixing what the message says.
    EXPECT_EQ(Eval<std::string>(R"(
        local v, err = require("cjson.safe").decode("{bad")
        return tostring(v) .. " | " .. err
    )")
                  .substr(0, 6),
              "nil | ");
    // The two must be separate tables, because decode raises in one and returns nil plus an error
    // in the other.
    EXPECT_FALSE(Eval<bool>("return rawequal(require 'cjson', require 'cjson.safe')"));
}

// One format with its inputs and the exact bytes they should produce.
struct StructCase {
    const char* format;
    // Pasted between braces in the generated script, so several values are separated by commas.
    const char* values;  // Lua expressions
    // Two lowercase digits per byte, in memory order.
    const char* hex;     // the packed bytes
};

class StructModule : public LuaTest, public ::testing::WithParamInterface<StructCase> {};

// The script packs the values, turns the bytes into hex, then unpacks them and compares each
// value. unpack returns the position after the last byte read as an extra final result, so it must
// equal #s + 1. gsub also returns a count, which the single local drops. Values are compared with
// ==, so a float case needs a number that is exact in binary, as 0.25 and 1.5 are.
TEST_P(StructModule, PacksToTheExpectedBytesAndBack) {
    const StructCase& c = GetParam();
    const std::string code = std::string("local struct = require 'struct'\n") + "local fmt, vals = '" + c.format +
                             "', {" + c.values + "}\n" +
                             R"(local s = struct.pack(fmt, unpack(vals))
        local hex = s:gsub(".", function(ch) return string.format("%02x", ch:byte()) end)
        local back = { struct.unpack(fmt, s) }
        assert(back[#back] == #s + 1, "next position")
        for i, v in ipairs(vals) do assert(back[i] == v, "value " .. i .. ": " .. tostring(back[i])) end
        return hex)";
    EXPECT_EQ(Eval<std::string>(code), c.hex) << c.format;
}

// Byte order shows in the hex: 513 is 0x0201, so big-endian gives 0201. With !4 the i4 is aligned
// to four bytes, so three zero bytes follow the b. The s format appends a terminating zero, while
// c3 writes just its three characters.
INSTANTIATE_TEST_SUITE_P(Formats, StructModule,
                         ::testing::Values(StructCase{"<i4", "-2", "feffffff"}, StructCase{">I2", "513", "0201"},
                                           StructCase{"<bBhH", "-1, 255, -2, 65535", "fffffeffffff"},
                                           StructCase{">d", "1.5", "3ff8000000000000"},
                                           StructCase{"<f", "0.25", "0000803e"}, StructCase{"s", "'ab'", "616200"},
                                           StructCase{"c3", "'xyz'", "78797a"},
                                           StructCase{"!4 <b i4", "1, 2", "0100000002000000"},
                                           StructCase{"<i8", "9007199254740992", "0000000000002000"},
                                           StructCase{"<I3", "16777215", "ffffff"}));

TEST_F(LuaTest, StructSizesAndRefusals) {
    // Without ! nothing is padded: 4 + 2 + 1 + 8 = 15.
    EXPECT_EQ(Eval<int>("return require('struct').size('<i4 h b d')"), 15);
    // With !8 the double starts at offset 8, so seven bytes of padding make 16.
    EXPECT_EQ(Eval<int>("return require('struct').size('!8 b d')"), 16);
    // c0 takes its length from the value read just before it and removes that value from the
    // results. The byte 3 selects "abc" and the next position is 5, so 3 * 10 + 5 = 35.
    EXPECT_EQ(Eval<int>("local s, pos = require('struct').unpack('<B c0', '\\3abcd'); return #s * 10 + pos"), 35);
    // The c0 lengths come from doubles, and converting NaN, infinity or 2^64 to an integer type
    // that cannot hold it is undefined in C++, so the range has to be checked before the
    // conversion. A length of 4 is a valid size, but only three bytes follow, so it fails with the
    // ordinary short-data message.
    for (const auto& [code, message] : std::vector<std::pair<std::string, std::string>>{
             {"struct.pack('b', 256)", "does not fit"},
             {"struct.pack('i4', 1.5)", "fraction"},
             {"struct.unpack('<i4', 'ab')", "data string too short"},
             {"struct.pack('q', 1)", "invalid format option 'q'"},
             {"struct.pack('i9', 1)", "integral size 9"},
             {"struct.size('s')", "variable-length"},
             {"struct.unpack('s', 'abc')", "unfinished string"},
             // a c0 length that is no size at all
             {"struct.unpack('d c0', struct.pack('d', 0/0) .. 'abc')", "c0 length out of range"},
             {"struct.unpack('d c0', struct.pack('d', 2^64) .. 'abc')", "c0 length out of range"},
             {"struct.unpack('d c0', struct.pack('d', 1/0) .. 'abc')", "c0 length out of range"},
             {"struct.unpack('d c0', struct.pack('d', 4) .. 'abc')", "data string too short"}}) {
        ExpectError("local struct = require 'struct'; " + code, message);
    }
}

// A descriptor set as protoc would write it, built in code.
std::string DemoDescriptors() {
    namespace gpb = google::protobuf;
    gpb::FileDescriptorSet set;
    gpb::FileDescriptorProto* file = set.add_file();
    file->set_name("demo.proto");
    file->set_package("demo");
    // proto3 gives absent scalars a default value, which the empty-message test relies on.
    file->set_syntax("proto3");
    gpb::EnumDescriptorProto* color = file->add_enum_type();
    color->set_name("Color");
    // proto3 requires the first enum value to be zero. The gap between 1 and 7 leaves numbers with
    // no name for the lookup test.
    for (auto [name, n] : {std::pair{"RED", 0}, std::pair{"GREEN", 1}, std::pair{"BLUE", 7}}) {
        auto* v = color->add_value();
        v->set_name(name);
        v->set_number(n);
    }
    gpb::DescriptorProto* item = file->add_message_type();
    item->set_name("Item");
    // Adds one field to a message. Message and enum fields also need typeName, written as a full
    // path with a leading dot so that it is resolved from the root and not relative to the
    // enclosing message.
    auto field = [](gpb::DescriptorProto* m, const char* name, int number, gpb::FieldDescriptorProto::Type type,
                    bool repeated = false, const char* typeName = nullptr) {
        auto* f = m->add_field();
        f->set_name(name);
        f->set_number(number);
        f->set_type(type);
        f->set_label(repeated ? gpb::FieldDescriptorProto::LABEL_REPEATED : gpb::FieldDescriptorProto::LABEL_OPTIONAL);
        if (typeName) f->set_type_name(typeName);
    };
    using T = gpb::FieldDescriptorProto;
    field(item, "id", 1, T::TYPE_INT32);
    field(item, "name", 2, T::TYPE_STRING);
    gpb::DescriptorProto* login = file->add_message_type();
    login->set_name("Login");
    field(login, "user", 1, T::TYPE_STRING);
    field(login, "uid", 2, T::TYPE_INT64);
    field(login, "color", 3, T::TYPE_ENUM, false, ".demo.Color");
    field(login, "items", 4, T::TYPE_MESSAGE, true, ".demo.Item");
    field(login, "scores", 5, T::TYPE_SINT32, true);
    field(login, "first", 6, T::TYPE_MESSAGE, false, ".demo.Item");
    field(login, "ok", 7, T::TYPE_BOOL);
    field(login, "raw", 8, T::TYPE_BYTES);
    // On the wire a map is a repeated message with key as field 1 and value as field 2. The
    // map_entry option marks it as a map, and protobuf expects the entry's name to follow from the
    // field's: tags gives TagsEntry.
    gpb::DescriptorProto* entry = login->add_nested_type();
    entry->set_name("TagsEntry");
    entry->mutable_options()->set_map_entry(true);
    field(entry, "key", 1, T::TYPE_STRING);
    field(entry, "value", 2, T::TYPE_INT32);
    field(login, "tags", 9, T::TYPE_MESSAGE, true, ".demo.Login.TagsEntry");
    gpb::DescriptorProto* node = file->add_message_type();
    node->set_name("Node");
    // A message that contains itself lets a test build nesting of any depth.
    field(node, "child", 1, T::TYPE_MESSAGE, false, ".demo.Node");
    return set.SerializeAsString();
}

class PbModule : public LuaTest {
protected:
    void SetUp() override {
        lua_.SetGlobal("descriptors", DemoDescriptors());
        // pb is left global so that later chunks can use it. The assertion ends the test here if
        // the schema does not load, since later failures would only mislead.
        ASSERT_TRUE(Eval<bool>("pb = require 'pb'; return pb.load(descriptors)"));
    }
};

TEST_F(PbModule, MessagesRoundTripThroughWireBytes) {
    // uid is passed as a string because 2^53 + 1 is not exact as a Lua number, and it comes back
    // with every digit. The enum goes in by name and comes out as its number, 7. The second item
    // has no name, which gives the empty entry between the commas, and #t.raw is 2 because the
    // zero byte counts.
    EXPECT_EQ(Eval<std::string>(R"(
        local bytes = pb.encode("demo.Login", {
            user = "rabbit", uid = "9007199254740993", color = "BLUE",
            items = { { id = 1, name = "carrot" }, { id = 2 } }, scores = { -1, 5 },
            first = { id = 9 }, ok = true, raw = "\0\1", tags = { a = 1, b = 2 } })
        local t = pb.decode("demo.Login", bytes)
        return table.concat({ t.user, t.uid, t.color, #t.items, t.items[1].name, t.items[2].name,
                              t.scores[1], t.scores[2], t.first.id, tostring(t.ok), #t.raw, t.tags.a + t.tags.b }, ",")
    )"),
              "rabbit,9007199254740993,7,2,carrot,,-1,5,9,true,2,3");
    // Absent fields: scalars read as their defaults, messages as nil, repeated as empty arrays.
    EXPECT_EQ(Eval<std::string>(R"(
        local t = pb.decode("demo.Login", pb.encode("demo.Login", {}))
        return t.user .. "|" .. t.uid .. "|" .. t.color .. "|" .. tostring(t.first) .. "|" .. #t.items .. "|" .. tostring(t.ok)
    )"),
              "|0|0|nil|0|false");
}

TEST_F(PbModule, EnumsLookUpBothWays) {
    // A name gives its number, a number gives its name, and 3, which has no name, gives nil.
    EXPECT_EQ(
        Eval<std::string>(
            "return pb.enum('demo.Color', 'GREEN') .. pb.enum('demo.Color', 7) .. tostring(pb.enum('demo.Color', 3))"),
        "1BLUEnil");
}

TEST_F(PbModule, BadTablesAndBytesAreErrorsNamingTheField) {
    // A table that contains itself would be encoded without end, so the depth limit is what stops
    // it. Each byte of 255 says that another byte follows, so the three-byte input ends in the
    // middle of a number.
    for (const auto& [code, message] : std::vector<std::pair<std::string, std::string>>{
             {"pb.encode('demo.Nope', {})", "unknown message type 'demo.Nope'"},
             {"pb.encode('demo.Login', { nick = 'x' })", "demo.Login has no field 'nick'"},
             {"pb.encode('demo.Login', { uid = 1.5 })", "demo.Login.uid: integer expected, got a fraction"},
             {"pb.encode('demo.Login', { user = 5 })", "demo.Login.user: string expected, got number"},
             {"pb.encode('demo.Login', { color = 'PINK' })", "no such value in demo.Color"},
             {"pb.encode('demo.Login', { items = { 5 } })", "demo.Login.items: table expected, got number"},
             {"local n = {}; n.child = n; pb.encode('demo.Node', n)", "nested deeper than 64"},
             {"pb.decode('demo.Login', '\\255\\255\\255')", "the bytes are not a valid demo.Login"},
             {"pb.load('garbage')", "not a descriptor set"}}) {
        ExpectError(code, message);
    }
    EXPECT_TRUE(Eval<bool>("return pb.load(descriptors)"));  // loading the same set again is fine
}

}  // namespace
