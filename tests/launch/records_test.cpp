/*
 * Checks the launch records as they pass between JSON text and structs, and the rules applied to
 * the paths and lengths they carry. ReadRecord yields an empty result and a reason for a document
 * of the wrong shape, while missing and unknown keys are tolerated; WriteRecord gives compact text
 * that reads back as an equal value. The path and total checks work on values already parsed and
 * report refusals in the same manner, through a false result and a filled reason.
 */
#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "launch/res_path.h"
#include "launch/version_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// 3000000000 is above 2147483647, the largest signed 32-bit value, so a reader that went through
// an int would lose it.
TEST(ResItemTemplate, LengthIsReadAsSixtyFourBits) {
    const auto big = ReadRecord<ResItemTemplate>(R"({"path":"ab/a.ab","length":3000000000})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->length, 3000000000LL);
    const auto small = ReadRecord<ResItemTemplate>(R"({"length":5})");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->length, 5);
    EXPECT_EQ(small->path, "");  // missing keys keep their defaults
}

// The exact text is compared, so reordering the struct's fields or adding a space breaks this
// test. An empty vector is written as an empty array, not as null or empty text.
TEST(ResItemTemplate, WritesCompactJsonInFieldOrder) {
    const ResItemTemplate item{"ab/ui.ab", "ui.ab", "0123456789abcdef0123456789abcdef", 3000000000LL,
                               "2024-05-01 10:00:00"};
    EXPECT_EQ(
        WriteRecord(item),
        R"({"path":"ab/ui.ab","name":"ui.ab","md5":"0123456789abcdef0123456789abcdef","length":3000000000,"time":"2024-05-01 10:00:00"})");
    const std::vector<ResItemTemplate> finished{item, {"Lua/a.lua", "a.lua", "x", 1, ""}};
    EXPECT_EQ(ReadRecord<std::vector<ResItemTemplate>>(WriteRecord(finished)), finished);
    EXPECT_EQ(WriteRecord(std::vector<ResItemTemplate>{}), "[]");
}

TEST(VersionTemplate, ReadsWithDefaultsAndIgnoresUnknownKeys) {
    const auto bare = ReadRecord<VersionTemplate>(R"({"open_ip_whitelist":true,"extra":[1,2]})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->open_ip_whitelist);
    EXPECT_TRUE(bare->versions.empty());
    EXPECT_TRUE(bare->ip_whitelist.empty());
    // maxVersion can be absent, which differs from an empty string; the lists simply come out
    // empty.
    EXPECT_FALSE(bare->maxVersion);

    const auto full = ReadRecord<VersionTemplate>(
        R"({"maxVersion":"1.2.0","ip_whitelist":["10.0.0.1"],"versions":[
              {"versionCode":"1.2.0","updateType":11,"url":"http://h/1.2.0/","description":"d","x":null},
              {"versionCode":null,"updateType":2}]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->maxVersion, "1.2.0");
    ASSERT_EQ(full->versions.size(), 2u);
    EXPECT_EQ(full->versions[0], (Version{"1.2.0", 11, "http://h/1.2.0/", "d"}));
    // A null versionCode counts as missing and leaves the default, and so do the url and
    // description that are not there.
    EXPECT_EQ(full->versions[1], (Version{"", 2, "", ""}));
    EXPECT_EQ(WriteRecord(full->versions[0]),
              R"({"versionCode":"1.2.0","updateType":11,"url":"http://h/1.2.0/","description":"d"})");
    EXPECT_EQ(ReadRecord<VersionTemplate>(WriteRecord(*full)), full);
}

// The list is optional inside the record, so "no res_list key" and "a list of nothing" stay apart.
// Items() covers both for callers that only loop, giving an empty list when the key is absent.
TEST(ResListTemplate, RoundTripsAndTellsAnAbsentListFromAnEmptyOne) {
    ResListTemplate list{"1.0.2", "demo", "http://h/version.json", "2024",
                         std::vector<ResItemTemplate>{{"a", "a", "m", 7, "t"}}};
    EXPECT_EQ(ReadRecord<ResListTemplate>(WriteRecord(list)), list);

    const auto absent = ReadRecord<ResListTemplate>(R"({"version":"1.0.0"})");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->res_list);
    EXPECT_TRUE(absent->Items().empty());
    const auto empty = ReadRecord<ResListTemplate>(R"({"version":"1.0.0","res_list":[]})");
    ASSERT_TRUE(empty && empty->res_list);
    EXPECT_TRUE(empty->res_list->empty());
}

TEST(RecordJson, RefusesMalformedDocumentsWithAReason) {
    struct Case {
        const char* what;
        bool (*read)(const std::string& text, std::string* error);
        const char* text;
    };
    // These lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Case and lets one table cover three record types.
    const auto list = [](const std::string& t, std::string* e) {
        return ReadRecord<ResListTemplate>(t, e).has_value();
    };
    const auto record = [](const std::string& t, std::string* e) {
        return ReadRecord<VersionTemplate>(t, e).has_value();
    };
    const auto finished = [](const std::string& t, std::string* e) {
        return ReadRecord<std::vector<ResItemTemplate>>(t, e).has_value();
    };
    // The numeric cases guard against silent narrowing: 18446744073709551615 cast to a signed
    // 64-bit value would be -1, and 10000000000 cut to 32 bits would be 1410065408, a believable
    // but wrong update type.
    const Case cases[] = {
        {"not JSON", list, "<html>502 Bad Gateway</html>"},
        {"empty text", list, ""},
        {"cut off", list, R"({"version":"1.0.0","res_list":[{"path":"a")"},
        {"list is an array", list, R"([{"path":"a"}])"},
        {"length as text", list, R"({"res_list":[{"path":"a","length":"12"}]})"},
        {"negative length", list, R"({"res_list":[{"path":"a","length":-1}]})"},
        {"length past 63 bits", list, R"({"res_list":[{"path":"a","length":18446744073709551615}]})"},
        {"fractional length", list, R"({"res_list":[{"path":"a","length":1.5}]})"},
        {"entry not an object", list, R"({"res_list":["a"]})"},
        {"res_list not an array", list, R"({"res_list":{"path":"a"}})"},
        {"path a number", list, R"({"res_list":[{"path":7}]})"},
        {"update type past 32 bits", record, R"({"versions":[{"updateType":10000000000}]})"},
        {"update type as text", record, R"({"versions":[{"updateType":"1"}]})"},
        {"white list switch as text", record, R"({"open_ip_whitelist":"true"})"},
        {"white list of numbers", record, R"({"ip_whitelist":[1]})"},
        {"finished list an object", finished, R"({"path":"a"})"},
    };
    // The error string is new for each case, so a reason left by an earlier one cannot satisfy the
    // check.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(c.read(c.text, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(IsSafeResPath, AcceptsOnlyPlainPathsBelowRes) {
    // Dots matter only as a whole segment: "ab/.." is refused, "ab/ui..v2.ab" and "x.." are not.
    // Endings are matched with their dot, so "ab/x.ab.temp" is refused and "ab/temp" accepted. The
    // list's own name is reserved at the root alone, and "./res_list_all.txt" may not reach it by
    // a detour. The case with a zero byte passes its length, 6, or the string would end at "ab/x".
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"ab/ui.ab", true},
        {"Lua/UI/Main.lua", true},
        {"a.txt", true},
        {"ab/res_list_all.txt", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside.txt", false},
        {"ab/../../x", false},
        {"ab/..", false},
        {"..", false},
        {"ab/ui..v2.ab", true},
        {"..hidden/x", true},
        {"x..", true},
        {".", false},
        {"./res_list_all.txt", false},
        {"ab/./x.ab", false},
        {"ab//x.ab", false},
        {".profile", true},
        {"ab\\x.ab", false},
        {std::string("ab/x\0y", 6), false},
        {"ab/", false},
        {"ab/x.ab.temp", false},
        {"ab/x.ab.temp.info", false},
        {"ab/x.info", true},
        {"ab/temp", true},
        {"res_list_all.txt", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsSafeResPath(c.path, &why), c.safe) << c.path;
        // A reason is given exactly when the path is refused; an accepted path leaves it empty.
        EXPECT_EQ(why.empty(), c.safe) << c.path;
    }
}

TEST(TotalLength, RefusesNegativeLengthsAndSumsPast64Bits) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The limit itself is allowed: kMax - 1 plus 1 is fine, kMax plus 1 is not. Three times kMax
    // wraps round to a positive number, so looking at the sign of the final sum would miss it;
    // each addition needs its own check. {4, -1} sums to a harmless 3 but is refused for the
    // negative entry.
    const struct {
        std::vector<std::int64_t> lengths;
        bool ok;
        std::int64_t total;
    } cases[] = {
        {{}, true, 0},         {{3000000000, 5}, true, 3000000005}, {{kMax}, true, kMax}, {{kMax - 1, 1}, true, kMax},
        {{kMax, 1}, false, 0}, {{kMax, kMax, kMax}, false, 0},      {{4, -1}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<ResItemTemplate> items;
        for (std::int64_t n : c.lengths) items.push_back({"f", "f", "m", n, ""});
        // A marker that no case expects as its total: after a refusal it must still be there,
        // which shows that the output is written only on success.
        std::int64_t total = -7;
        std::string why;
        EXPECT_EQ(TotalLength(items, total, &why), c.ok) << ::testing::PrintToString(c.lengths);
        EXPECT_EQ(total, c.ok ? c.total : -7);
        EXPECT_EQ(why.empty(), c.ok);
    }
}

}  // namespace
