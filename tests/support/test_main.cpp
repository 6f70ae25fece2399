// The main of every test program: each test starts from the process-wide state of a fresh
// process, whether ctest runs it alone or the program runs them all in one go.
#include <gtest/gtest.h>

#include "engine/core/process_reset.h"

namespace {

class FreshProcessState : public ::testing::EmptyTestEventListener {
    // Before the fixture is made, so that whatever it sets up stays.
    void OnTestStart(const ::testing::TestInfo&) override { engine::ResetProcessState(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
