/*
 * Feeds addresses to UrlOpener and checks which get through: http and https pass, with HTTP in
 * capitals too, and the others are refused. Recording collects accepted addresses, while a handler
 * set after Reset receives them instead. This state is shared by the process, hence the closing
 * Reset.
 */
#include "engine/native/url_opener.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

TEST(UrlOpener, OpensOnlyWebAddressesAndRecordsThemInTests) {
    testsupport::LogCapture log;
    engine::UrlOpener::StartRecording();
    EXPECT_TRUE(engine::UrlOpener::OpenURL("https://store.example/app?id=1"));
    EXPECT_TRUE(engine::UrlOpener::OpenURL("HTTP://example.org/"));
    // Other schemes, spaces, line breaks and a leading option are refused; one error for each of
    // the seven gives the count below.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "-e http://x", "",
                            "http://x\n--option", "ftp://example.org/"}) {
        EXPECT_FALSE(engine::UrlOpener::OpenURL(bad)) << bad;
    }
    EXPECT_EQ(engine::UrlOpener::Recorded(),
              (std::vector<std::string>{"https://store.example/app?id=1", "HTTP://example.org/"}));
    EXPECT_EQ(log.Count(engine::LogType::Error, "not a web address"), 7);

    engine::UrlOpener::Reset();
    std::string seen;
    engine::UrlOpener::SetHandler([&](const std::string& url) { seen = url; });
    EXPECT_TRUE(engine::UrlOpener::OpenURL("http://example.org/page"));
    EXPECT_EQ(seen, "http://example.org/page");
    EXPECT_TRUE(engine::UrlOpener::Recorded().empty());
    engine::UrlOpener::Reset();
}

}  // namespace
