/*
 * Checks MD5 digests and whole-file reading against known values and against each other. The same
 * bytes are hashed at once, in pieces and from a file, and the three digests must agree. Failed
 * reads must clear the output and name the path.
 */
#include "engine/crypto/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/io/read_file.h"
#include "support/temp_dir.h"

namespace {

TEST(Md5, HexOfBytesWholeOrInPiecesAndOfFiles) {
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(200000, 'x') + "tail", nullptr},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const std::string whole = engine::Md5Hex(c.bytes);
        // The long input has no fixed digest; it only has to hash the same in all three ways.
        if (c.hex) {
            EXPECT_EQ(whole, c.hex);
        }
        engine::Md5 pieces;
        // 777 is no multiple of MD5's 64-byte block, so bytes are left over between updates. The
        // last piece of the long input has 315 bytes; empty input gets no update at all.
        for (std::size_t at = 0; at < c.bytes.size(); at += 777)
            pieces.Update(c.bytes.data() + at, std::min<std::size_t>(777, c.bytes.size() - at));
        EXPECT_EQ(pieces.HexDigest(), whole);
        std::string hex, why;
        ASSERT_TRUE(engine::FileMd5Hex(dir.Write("f", c.bytes).string(), hex, &why)) << why;
        EXPECT_EQ(hex, whole);
    }
    std::string hex = "stale", why;
    EXPECT_FALSE(engine::FileMd5Hex(dir.Str() + "/missing", hex, &why));
    EXPECT_TRUE(hex.empty());
    EXPECT_NE(why.find("missing"), std::string::npos);
}

TEST(ReadWholeFile, ReadsEveryByteOrSaysWhyNot) {
    testsupport::TempDir dir;
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "a".
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(100000, 'z');
    std::string read, why;
    ASSERT_TRUE(engine::ReadWholeFile(dir.Write("f", bytes).string(), read, &why)) << why;
    EXPECT_EQ(read, bytes);
    read = "stale";
    EXPECT_FALSE(engine::ReadWholeFile(dir.Str() + "/none", read, &why));
    EXPECT_TRUE(read.empty());
    EXPECT_NE(why.find(dir.Str() + "/none"), std::string::npos);
    EXPECT_FALSE(engine::ReadWholeFile(dir.Str(), read, &why));  // a folder is no file
}

}  // namespace
