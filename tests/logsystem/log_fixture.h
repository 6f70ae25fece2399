#pragma once
// A headless engine whose application data folder is <temp>/app, so the log folder is
// <temp>/app/../Log, with the preference store in <temp>/data.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/paths/paths.h"
#include "engine/prefs/pref_store.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace logtest {

class LogTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(temp_.Path() / "app");
        engine::Paths::SetAppDataFolder((temp_.Path() / "app").string());
        engine::Paths::SetWritableDataFolder((temp_.Path() / "data").string());
        engine::PrefStore::ResetShared();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::PrefStore::ResetShared();
        engine::ResetProcessState();
    }

    std::filesystem::path LogDir() const { return temp_.Path() / "Log"; }
    std::filesystem::path LogFile(int i) const { return LogDir() / ("log_" + std::to_string(i)); }
    std::vector<std::string> Lines(int i) const;

    testsupport::TempDir temp_;
};

}  // namespace logtest
