#pragma once
// A headless engine on the simulated clock (60 frames a second, no real time passes) and a
// record of the engine log, for tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace testsupport {

struct LoggedMessage {
    engine::LogType type;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<LoggedMessage>& Messages() const { return messages_; }
    // How many messages of `type` contain `fragment`.
    int Count(engine::LogType type, const std::string& fragment = "") const;
    bool Contains(const std::string& fragment) const;
    void Clear() { messages_.clear(); }

private:
    engine::ListenerId id_;
    std::vector<LoggedMessage> messages_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine_(std::make_unique<engine::Engine>()) {}
    // Shut down before the test's own members go, so that quit and destroy hooks can still
    // write to them.
    void TearDown() override { engine_.reset(); }
    engine::Engine& Eng() { return *engine_; }
    // Ends the engine (quit hooks, every object destroyed) before the test looks at the result.
    void ShutdownEngine() { engine_.reset(); }

    LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
