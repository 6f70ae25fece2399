// The optional network settings of the package configuration: their defaults, and a bad value
// logged and replaced by the default.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.h"
#include "net/net_settings.h"
#include "net_test_support.h"

namespace {

TEST(NetSettingsTest, TheReceiveBoundIsReadWithItsDefaultAndItsLimits) {
    struct Case {
        const char* member;  // "" for none
        std::size_t expected;
        bool logged;
    };
    const Case cases[] = {
        {"", NetSettings::DefaultReceiveCap, false},
        {"\"netReceiveCap\": 1048576", 1048576, false},
        {"\"netReceiveCap\": \"262144\"", 262144, false},
        {"\"netReceiveCap\": 1", 4, false},  // below one frame's head nothing could wait
        {"\"netReceiveCap\": 0", NetSettings::DefaultReceiveCap, true},
        {"\"netReceiveCap\": -5", NetSettings::DefaultReceiveCap, true},
        {"\"netReceiveCap\": \"lots\"", NetSettings::DefaultReceiveCap, true},
    };
    for (const Case& c : cases) {
        nettest::SafeLog log;
        nettest::RegisterConfig(c.member);
        EXPECT_EQ(NetSettings::ReceiveCap(), c.expected) << c.member;
        EXPECT_EQ(log.Count(engine::LogType::Error, "netReceiveCap"), c.logged ? 1 : 0) << c.member;
    }
    nettest::RegisterConfig();
}

}  // namespace
