#pragma once
// A headless engine with a Lua state that has the native modules and every exposed class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/lua_chunks.h"

namespace testsupport {

class LuaTest : public EngineTest, protected LuaChunks {
protected:
    LuaTest() {
        lua_.SetPrintSink([this](const std::string& line) { printed_.push_back(line); });
    }
    void TearDown() override { EngineTest::TearDown(); }

    std::vector<std::string> printed_;
};

}  // namespace testsupport
