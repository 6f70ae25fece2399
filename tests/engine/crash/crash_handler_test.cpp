/*
 * Crashes forked child processes on purpose and checks the report file each leaves behind and the
 * way it dies. The child sets up the reporter, installs the handler and runs the crash passed in;
 * the parent waits, then reads the report from the temporary folder that both use. The handler is
 * installed between two user ids, so a report must show the state at the crash and not at the
 * install. The last test stays in the test process and compares signal and terminate handlers
 * before an install and after a reset.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/crash/crash_reporter.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::CrashReporter;

class CrashHandlerTest : public ::testing::Test {
protected:
    // Undoes what a test set up in this process while the temporary folder still exists, since
    // members are destroyed after TearDown.
    void TearDown() override { engine::ResetProcessState(); }

    // Runs `crash` in a child set up like a game session; returns the child's pid and
    // wait status.
    std::pair<pid_t, int> RunChild(const std::function<void()>& crash) {
        // The child works on a copy of the process, so the reporter state and handlers it sets
        // never reach the parent; only the files and the wait status do.
        const pid_t child = fork();
        if (child == 0) {
            // Keeps the deliberate crashes from leaving core files behind.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            engine::Paths::SetWritableDataFolder(tmp.Str());
            CrashReporter::Init("a1b2c3d4e5");
            CrashReporter::Log(2, "entered the runner");
            CrashReporter::SetUserId("early-user");
            CrashReporter::InstallHandler();
            // Set after the install: the report must carry the values of the moment.
            CrashReporter::SetUserId("user-9001");
            CrashReporter::SetSceneNumber(12);
            CrashReporter::Log(3, "low on coins");
            crash();
            // Reached only if the crash returned. It leaves without unwinding into the test runner
            // or running exit handlers, and the parent then sees a normal exit, which fails its
            // WIFSIGNALED check.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return {child, status};
    }

    std::vector<fs::path> CrashFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error code overload a missing folder gives an empty range instead of an
        // exception, so no report reads as an empty list.
        for (const auto& e : fs::directory_iterator(tmp.Path() / "crash", ec)) {
            if (e.path().filename().string().rfind("crash_", 0) == 0) files.push_back(e.path());
        }
        return files;
    }

    void ExpectReport(pid_t child, const std::vector<std::string>& parts) {
        const auto files = CrashFiles();
        // Exactly one: a crash that passes through two handlers must still write a single report.
        // The assert also guards the indexing below.
        ASSERT_EQ(files.size(), 1u);
        // The name holds digits, then the pid of the crashed child, so a report written by another
        // process would not match.
        const std::regex name("crash_[0-9]+_" + std::to_string(child) + "\\.txt");
        EXPECT_TRUE(std::regex_match(files[0].filename().string(), name)) << files[0];
        const std::string report = testsupport::ReadFile(files[0]);
        std::vector<std::string> all = {"app id: a1b2c3d4e5\n",
                                        "user id: user-9001\n",
                                        "scene: 12\n",
                                        "pid: " + std::to_string(child) + "\n",
                                        "[info] entered the runner\n[warning] low on coins\n",
                                        "--- backtrace ---\n",
                                        "--- end ---\n"};
        all.insert(all.end(), parts.begin(), parts.end());
        for (const std::string& part : all) EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
        // The id from before the install must have been replaced, not merely joined by the later
        // one.
        EXPECT_EQ(report.find("early-user"), std::string::npos);
    }

    testsupport::TempDir tmp;
};

TEST_F(CrashHandlerTest, FatalSignalWritesAReportAndTheProcessStillDiesOfIt) {
    const std::pair<int, const char*> signals[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGBUS, "SIGBUS"}};
    for (const auto& [sig, name] : signals) {
        SCOPED_TRACE(name);
        // Each signal starts without old reports, because the check expects a single file.
        fs::remove_all(tmp.Path() / "crash");
        const auto [child, status] = RunChild([sig = sig] { raise(sig); });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        // The handler must not swallow the signal or turn it into another: the parent has to see
        // the original cause of death.
        EXPECT_EQ(WTERMSIG(status), sig);
        ExpectReport(child, {std::string("reason: signal ") + name});
    }
}

TEST_F(CrashHandlerTest, UncaughtExceptionWritesOneReportAndAborts) {
    const auto [child, status] = RunChild([] {
        try {
            // Terminating from inside the catch block keeps the exception current, so the
            // terminate handler can read its text. Left to escape, it could be caught by the test
            // runner instead of ending the child.
            throw std::runtime_error("the rabbit fell off the map");
        } catch (...) {
            std::terminate();
        }
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Terminate ends in an abort, whose signal is handled too; the check below still allows only
    // one report.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    ExpectReport(child, {"reason: uncaught exception", "the rabbit fell off the map"});
}

TEST_F(CrashHandlerTest, ResetPutsBackTheHandlersThatWereThere) {
    // Whatever was there before (the sanitizer's own, or the default) must come back.
    const int signals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
    struct sigaction before[5];
    // A null new action only queries, so this records the present handlers without changing them.
    for (int i = 0; i < 5; ++i) sigaction(signals[i], nullptr, &before[i]);
    const std::terminate_handler terminateBefore = std::get_terminate();

    engine::Paths::SetWritableDataFolder(tmp.Str());
    CrashReporter::Init("a1b2c3d4e5");
    CrashReporter::InstallHandler();
    CrashReporter::InstallHandler();  // twice must not lose what was there first
    EXPECT_TRUE(CrashReporter::HandlerInstalled());
    EXPECT_NE(std::get_terminate(), terminateBefore);
    for (int i = 0; i < 5; ++i) {
        struct sigaction now {};
        sigaction(signals[i], nullptr, &now);
        EXPECT_NE(reinterpret_cast<void*>(now.sa_sigaction), reinterpret_cast<void*>(before[i].sa_sigaction)) << i;
    }

    CrashReporter::Reset();
    EXPECT_FALSE(CrashReporter::HandlerInstalled());
    EXPECT_EQ(std::get_terminate(), terminateBefore);
    for (int i = 0; i < 5; ++i) {
        struct sigaction now {};
        sigaction(signals[i], nullptr, &now);
        // The same test as above with the opposite result: had the second install saved the
        // reporter's own handlers as the earlier ones, the reset would put those back and this
        // would fail.
        EXPECT_EQ(reinterpret_cast<void*>(now.sa_sigaction), reinterpret_cast<void*>(before[i].sa_sigaction)) << i;
    }
}

}  // namespace
