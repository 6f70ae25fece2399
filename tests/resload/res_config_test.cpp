/*
 * Checks how values of the package configuration are read, converted and cached. Each test
 * registers JSON text under one resource name, asks ResConfig for typed values and counts the
 * errors captured in the log. The parsed configuration is shared process state: the first good
 * parse stays until a reset, while a failed one is tried again. TearDown therefore resets the
 * process, or one test's values would reach the next.
 */
#include "resload/res_config.h"

#include "engine/core/process_reset.h"
#include "engine/paths/builtin_resources.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

class PackageConfig : public ::testing::Test {
protected:
    void SetUp() override {
        engine::BuiltinResources::Register(
            "Config/packageConfig",
            R"({"versionCode":"1.2.3","channel":"demo","big":"9007199254740993","ratio":"0.25",
                "count":42,"notNumber":"12abc"})");
    }
    void TearDown() override { engine::ResetProcessState(); }
    testsupport::LogCapture log_;
};

TEST_F(PackageConfig, ValuesConvertFromTheirText) {
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("versionCode"), "1.2.3");
    // This is 2^53 + 1, which a double cannot hold, so a conversion by way of double would give
    // ...992.
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::int64_t>("big"), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(ResConfig::GetPackageConfigValue<double>("ratio"), 0.25);
    EXPECT_FLOAT_EQ(ResConfig::GetPackageConfigValue<float>("ratio"), 0.25f);
    // A bare JSON number is accepted like quoted text and can be read back as either type.
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::int32_t>("count"), 42);
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("count"), "42");
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0);
}

TEST_F(PackageConfig, FailuresLogAndGiveTheDefault) {
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("missing"), "");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::int64_t>("missing"), 0);
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::int32_t>("notNumber"), 0);
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::int32_t>("big"), 0);  // out of range
    EXPECT_EQ(log_.Count(engine::LogType::Error, "missing"), 2);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "12abc"), 1);
    // Two for the missing name, one for "12abc" and one for the value too large for 32 bits.
    EXPECT_EQ(log_.Count(engine::LogType::Error), 4);
}

TEST_F(PackageConfig, TheFirstGoodParseIsKept) {
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "demo");
    engine::BuiltinResources::Register("Config/packageConfig", R"({"channel":"other"})");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "demo");
}

TEST_F(PackageConfig, AMissingOrBrokenConfigurationIsRetriedLater) {
    // Removes what SetUp registered, so the first read finds no configuration at all.
    engine::BuiltinResources::Reset();
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "");
    engine::BuiltinResources::Register("Config/packageConfig", "{not json");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "");
    // One error for the absent resource and one for the bad JSON; neither failure is kept, so the
    // next registration is picked up.
    EXPECT_EQ(log_.Count(engine::LogType::Error), 2);
    engine::BuiltinResources::Register("Config/packageConfig", R"({"channel":"late"})");
    EXPECT_EQ(ResConfig::GetPackageConfigValue<std::string>("channel"), "late");
}

}  // namespace
