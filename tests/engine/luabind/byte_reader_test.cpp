/*
 * Reads numbers and raw bytes from a byte array through a position that moves forward with each
 * successful read, first from C++ and then from Lua. Fixed-size reads fail when too few bytes are
 * left, whereas reading the rest returns what there is. A reader may also look into an array it
 * does not own, and copying or moving such a reader gives the new one its own bytes.
 */
#include "engine/luabind/byte_reader.h"

#include <gtest/gtest.h>

#include "lua_fixture.h"

namespace {

using engine::lua::ByteReader;
using testsupport::LuaTest;

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    ByteReader r(std::vector<std::uint8_t>{0x01, 0xfe, 0xff, 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
                                           0xc0, 0x3f, 'a', 'b', 'c'});
    EXPECT_EQ(r.ReadByte(), 1);
    // Lowest byte first: fe ff is 0xfffe, which is -2 as a signed 16-bit value. In the same way 00
    // 00 c0 3f is 0x3fc00000, the float 1.5.
    EXPECT_EQ(r.ReadShort(), -2);
    EXPECT_EQ(r.ReadInt(), 0x12345678);
    EXPECT_EQ(r.ReadInt(), -1);
    EXPECT_FLOAT_EQ(r.ReadFloat(), 1.5f);
    EXPECT_EQ(r.Remaining(), 3u);
    EXPECT_EQ(r.ReadRemaining(2), (std::vector<std::uint8_t>{'a', 'b'}));
    EXPECT_EQ(r.ReadRemaining(), (std::vector<std::uint8_t>{'c'}));
    // At the end the result is an empty array and not an exception.
    EXPECT_EQ(r.ReadRemaining(), std::vector<std::uint8_t>{});
}

TEST(ByteReader, ReadingPastTheEndFailsAndKeepsThePosition) {
    ByteReader r(std::vector<std::uint8_t>{1, 2, 3});
    r.ReadByte();
    // Four bytes are needed and two are left. Since the position stays at 1, the caller can still
    // read those two: 02 03 gives 0x0302.
    EXPECT_THROW(r.ReadInt(), std::out_of_range);
    EXPECT_EQ(r.Position(), 1u);
    EXPECT_EQ(r.ReadShort(), 0x0302);
    EXPECT_THROW(r.ReadBytes(1), std::out_of_range);
}

TEST(ByteReader, TheRemainingBytesAreCappedAtAMillion) {
    ByteReader r(std::vector<std::uint8_t>(ByteReader::kMaxRemaining + 10, 7));
    EXPECT_EQ(r.ReadRemaining().size(), ByteReader::kMaxRemaining);
    // The cap leaves the surplus unread, and a second call would return it.
    EXPECT_EQ(r.Remaining(), 10u);
}

TEST(ByteReader, AReaderOverBorrowedBytesHandsOnlyCopiesOn) {
    std::vector<std::uint8_t> frame = {9, 0, 0, 0, 'a', 'b', 'c'};
    // Starts at position 4, but Length still counts the whole array of 7 bytes; positions are
    // counted from its start, not from where the reader began.
    ByteReader over = ByteReader::Over(frame, 4);
    EXPECT_FALSE(over.OwnsBytes());
    EXPECT_EQ(over.Length(), 7u);
    EXPECT_EQ(over.ReadByte(), 'a');
    const ByteReader copy = over;
    ByteReader moved = std::move(over);
    EXPECT_EQ(over.Length(), 0u) << "a reader moved from is empty";
    EXPECT_TRUE(over.TakeBytes().empty());
    // The borrowed array is refilled (as the connection does with a handled frame): neither
    // the copy nor the moved reader sees it.
    std::fill(frame.begin(), frame.end(), 0);
    // One byte was read before the copy and the move, so both stand at 5, on the 'b'. The cast
    // gives both pointers one type, which the list needs.
    for (const ByteReader* r : {&copy, static_cast<const ByteReader*>(&moved)}) {
        EXPECT_TRUE(r->OwnsBytes());
        EXPECT_EQ(r->Position(), 5u);
        EXPECT_EQ(r->Bytes()[5], 'b');
    }
    EXPECT_EQ(moved.ReadRemaining(), (std::vector<std::uint8_t>{'b', 'c'}));
    EXPECT_EQ(ByteReader::Over(frame, 99).Remaining(), 0u) << "a position past the end is the end";
}

TEST_F(LuaTest, ScriptsReadAByteReader) {
    // The raw string leaves the escapes to Lua, which reads them as decimal byte values: four
    // bytes for 7, two for -1 and five letters, 11 in all.
    EXPECT_EQ(Eval<std::string>(R"(
        local r = ByteReader.New("\7\0\0\0\255\255hello")
        local id = r:ReadInt()
        local s = r:ReadShort()
        local rest = r:ReadRemaining()
        return id .. " " .. s .. " " .. rest .. " " .. r.Remaining .. "/" .. r.Length
    )"),
              "7 -1 hello 0/11");
    ExpectError("ByteReader.New('ab'):ReadInt()", "4 bytes needed at position 0, 2 left");
}

}  // namespace
