/*
 * Looks up resources by name and checks which file, if any, answers. Names are resolved under the
 * Resources folder of the app data folder, which SetUp points at a temporary tree, and registered
 * in-memory content is consulted before the files. Reset drops the registrations and uncovers the
 * files again. A missing resource is silent, whereas a malformed name logs an error.
 */
#include "engine/paths/builtin_resources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "support/temp_dir.h"

namespace {

using engine::BuiltinResources;

class BuiltinResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects error lines only. The lambda captures this, so it must not be called once the
        // fixture is gone.
        engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(text);
        });
        engine::Paths::SetAppDataFolder(tmp.Str());
        tmp.Write("Resources/Config/packageConfig.json", "{\"versionCode\":3}");
        tmp.Write("Resources/UI/bg_denglu.png", "PNG");
        // Begins with the name of the file above, so a lookup that matched by prefix could return
        // the wrong picture.
        tmp.Write("Resources/UI/bg_denglu_big.png", "BIG");
        tmp.Write("Resources/UI/bg.v2.png", "V2");
        tmp.Write("Resources/Plain/noext", "bare");
        // Two files with one stem, written in reverse order, so the pick of a.bin must come from
        // sorting by name and not from the order of creation.
        tmp.Write("Resources/Twin/a.txt", "txt");
        tmp.Write("Resources/Twin/a.bin", "bin");
        tmp.Write("Resources/top.txt", "top");
        // Lies beside Resources, exactly where "../Outside" would lead if it were followed.
        tmp.Write("Outside.txt", "secret");
    }
    void TearDown() override { engine::ResetProcessState(); }
    testsupport::TempDir tmp;
    std::vector<std::string> errors;
};

TEST_F(BuiltinResourcesTest, FindsFilesByNameWithoutExtension) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    // The names without a text include partial ones: "Config/packageConfig.js" is a prefix of the
    // real file name and must not match, just as "UI/bg" must not pick one of the longer names.
    const Case cases[] = {
        {"Config/packageConfig", "{\"versionCode\":3}"},
        {"UI/bg_denglu", "PNG"},      // not bg_denglu_big
        {"UI/bg.v2", "V2"},           // only the last extension is dropped
        {"UI/bg_denglu.png", "PNG"},  // the full file name works too
        {"Plain/noext", "bare"},
        {"Twin/a", "bin"},  // shared stem: first by file name
        {"top", "top"},
        {"./top", "top"},
        {"UI/bg", std::nullopt},
        {"UI/bg_den", std::nullopt},
        {"Config/packageConfig.js", std::nullopt},
        {"Config", std::nullopt},  // a folder is not a resource
        {"Missing/thing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuiltinResources::LoadText(c.name), c.text);
        // FindPath has to agree with LoadText on whether the resource exists.
        EXPECT_EQ(BuiltinResources::FindPath(c.name).has_value(), c.text.has_value());
    }
    EXPECT_EQ(BuiltinResources::FindPath("UI/bg_denglu"), tmp.Str() + "/Resources/UI/bg_denglu.png");
    // Missing resources are the caller's call: no log line.
    EXPECT_TRUE(errors.empty());
}

TEST_F(BuiltinResourcesTest, BytesKeepBinaryContent) {
    // The length of 5 is needed: built from the literal alone, the string would end at its first
    // zero byte and be empty.
    const std::string binary("\x00\xff\x10\x00z", 5);
    tmp.Write("Resources/Data/blob.bytes", binary);
    const auto bytes = BuiltinResources::LoadBytes("Data/blob");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x00, 0xff, 0x10, 0x00, 'z'}));
    EXPECT_EQ(BuiltinResources::LoadText("Data/blob"), binary);
}

TEST_F(BuiltinResourcesTest, RegisteredResourcesTakePrecedenceUntilReset) {
    // A file of this name exists with version 3, so reading 9 shows that the registration wins.
    BuiltinResources::Register("Config/packageConfig", "{\"versionCode\":9}");
    BuiltinResources::Register("Only/InMemory", std::string("a\0b", 3));
    EXPECT_EQ(BuiltinResources::LoadText("Config/packageConfig"), "{\"versionCode\":9}");
    EXPECT_EQ(BuiltinResources::LoadBytes("Only/InMemory"), (std::vector<std::uint8_t>{'a', 0, 'b'}));
    // In-memory content has no file behind it, so LoadText can succeed where FindPath gives
    // nothing.
    EXPECT_EQ(BuiltinResources::FindPath("Only/InMemory"), std::nullopt);

    BuiltinResources::Register("Only/InMemory", "replaced");
    EXPECT_EQ(BuiltinResources::LoadText("Only/InMemory"), "replaced");

    // Both registrations go: the name with a file falls back to version 3, the other is no longer
    // found.
    BuiltinResources::Reset();
    EXPECT_EQ(BuiltinResources::LoadText("Config/packageConfig"), "{\"versionCode\":3}");
    EXPECT_EQ(BuiltinResources::LoadText("Only/InMemory"), std::nullopt);
}

TEST_F(BuiltinResourcesTest, UnsafeNamesAreRefusedWithAnError) {
    // The name with a zero byte needs its explicit length of 7 to keep the part after the zero.
    // The absolute path under tmp leads to a file that exists inside Resources, so it is refused
    // for its form, not for being missing.
    const std::string names[] = {
        "../Outside",  "UI/../../Outside",           "..", "UI\\bg_denglu", std::string("UI/bg\0x", 7),
        "/etc/passwd", tmp.Str() + "/Resources/top", "",   "UI/",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        errors.clear();
        EXPECT_EQ(BuiltinResources::LoadText(name), std::nullopt);
        EXPECT_EQ(BuiltinResources::LoadBytes(name), std::nullopt);
        EXPECT_EQ(BuiltinResources::FindPath(name), std::nullopt);
        BuiltinResources::Register(name, "x");
        // Four calls, one error each: the two loads, the path lookup and the registration.
        // Clearing the list for each name keeps the count exact.
        EXPECT_EQ(errors.size(), 4u);
    }
    // A refused registration stored nothing.
    EXPECT_EQ(BuiltinResources::LoadText("top"), "top");
}

}  // namespace
