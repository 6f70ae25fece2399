// Pinning the local time zone at start: the zone the process converts times with is the one
// it had, and a zone the user chose is kept.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "engine/core/time_zone.h"

namespace {

// Restores TZ as it was when the test began.
class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Local wall time and offset of a few instants across a year (daylight saving either side).
std::string LocalTimes() {
    std::string out;
    for (const time_t t : {time_t{0}, time_t{1700000000}, time_t{1719000000}, time_t{1798000000}}) {
        tm local{};
        localtime_r(&t, &local);
        char text[64];
        strftime(text, sizeof text, "%F %T %z|", &local);
        out += text;
    }
    return out;
}

TEST_F(TimeZone, UnsetBecomesTheSystemZoneFileWithTheSameTimes) {
    unsetenv("TZ");
    tzset();
    const std::string before = LocalTimes();
    tm fields{};
    fields.tm_year = 124, fields.tm_mon = 5, fields.tm_mday = 1, fields.tm_hour = 12, fields.tm_isdst = -1;
    tm copy = fields;
    const time_t made = mktime(&copy);

    engine::PinLocalTimeZone();
    ASSERT_NE(getenv("TZ"), nullptr);
    EXPECT_STREQ(getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(LocalTimes(), before);
    copy = fields;
    EXPECT_EQ(mktime(&copy), made);
}

TEST_F(TimeZone, AZoneTheUserSetIsKept) {
    for (const char* zone : {"UTC0", "CST-8", ":/etc/localtime", ""}) {
        setenv("TZ", zone, 1);
        tzset();
        const std::string before = LocalTimes();
        engine::PinLocalTimeZone();
        EXPECT_STREQ(getenv("TZ"), zone);
        EXPECT_EQ(LocalTimes(), before) << zone;
    }
}

}  // namespace
