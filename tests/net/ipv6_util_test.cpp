// Host names and address texts for the transport.
#include <gtest/gtest.h>

#include "net/ipv6_util.h"
#include "net_test_support.h"

namespace {

// An address text and the form in which it is expected back.
struct Case {
    const char* input;
    const char* result;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.input; }

class IPv6UtilAddress : public ::testing::TestWithParam<Case> {};

TEST_P(IPv6UtilAddress, AnAddressTextComesBackInItsCanonicalForm) {
    // Has to exist before the lookup, whose lines are counted below.
    nettest::SafeLog log;
    EXPECT_EQ(IPv6Util::GetIpAddressByHostName(GetParam().input), GetParam().result);
    // The result line is written at error level on success too, so the "err==" line is what marks
    // a failure.
    EXPECT_EQ(log.Count(engine::LogType::Error, std::string("==GetIpAddressByHostName ip==") + GetParam().result), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "==GetIpAddressByHostName err=="), 0);
}

// Zero groups shrink to "::", hex digits turn to lower case, and a mapped IPv4 address keeps its
// dotted tail.
INSTANTIATE_TEST_SUITE_P(Addresses, IPv6UtilAddress,
                         ::testing::Values(Case{"127.0.0.1", "127.0.0.1"}, Case{"::1", "::1"},
                                           Case{"0:0:0:0:0:0:0:1", "::1"}, Case{"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
                                           Case{"2001:DB8::1", "2001:db8::1"}));

TEST(IPv6Util, ANameResolvesToALoopbackAddressAndAFailureGivesTheNameBack) {
    nettest::SafeLog log;
    const std::string local = IPv6Util::GetIpAddressByHostName("localhost");
    // The machine's resolver decides which family comes first.
    EXPECT_TRUE(local == "127.0.0.1" || local == "::1") << local;
    EXPECT_EQ(IPv6Util::GetIpAddressByHostName("no-such-host.invalid"), "no-such-host.invalid");
    // One line for two lookups: "localhost" added none.
    EXPECT_EQ(log.Count(engine::LogType::Error, "==GetIpAddressByHostName err=="), 1);
}

}  // namespace
