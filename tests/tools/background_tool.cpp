/*
 * Runs a program as a child process with its standard output and error sent to two log files,
 * which the waiting methods poll by reading them again in full. The exit status can be collected
 * from the system just once, so Running and Stop share pid_, exited_ and status_ to remember it.
 * Destroying the object stops the child.
 */
#include "background_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace testtools {

BackgroundTool::BackgroundTool(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& logDir, const std::string& name)
    : out_(logDir / (name + ".out")), err_(logDir / (name + ".err")) {
    std::filesystem::create_directories(logDir);
    // The argument list is built before the fork, so the child has nothing to allocate before
    // execv. It only borrows the strings of `program` and `args`.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
}

BackgroundTool::~BackgroundTool() { Stop(); }

std::string BackgroundTool::Out() const { return testsupport::ReadFile(out_); }
std::string BackgroundTool::Err() const { return testsupport::ReadFile(err_); }
std::string BackgroundTool::Both() const { return Out() + "\n" + Err(); }

bool BackgroundTool::Running() const {
    if (exited_ || pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG a live child gives 0 at once. A match means the child has been reaped, so its
    // result is stored here and later calls don't wait for it again.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Only a normal exit has a code; a child ended by a signal counts as -1.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

std::size_t BackgroundTool::WaitFor(const std::string& text, std::chrono::milliseconds timeout,
                                    std::size_t from) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Standard output and error are searched one after the other; `from` counts in their sum.
        const std::string out = Out(), err = Err();
        const std::string both = out + err;
        const std::size_t at = both.find(text, from);
        // The result is the position just past the match: "ready" found at 10 gives 15.
        if (at != std::string::npos) return at + text.size();
        if (!Running() || std::chrono::steady_clock::now() >= until) return std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int BackgroundTool::FirstLineNumber(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        const std::string out = Out();
        const std::size_t end = out.find('\n');
        // Waiting for the line's end keeps a half-written number from being parsed, such as "80"
        // of "8080". A first line that doesn't start with a number gives 0, as do a timeout and an
        // early exit.
        if (end != std::string::npos) return std::atoi(out.substr(0, end).c_str());
        if (!Running()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

int BackgroundTool::Stop() {
    // After the first Stop pid_ is -1, so a repeated call, such as the destructor's, just returns
    // the saved status and sends no signal.
    if (pid_ <= 0) return status_;
    // If the child has already ended, Running stores its status and the signals are skipped.
    if (Running()) {
        kill(pid_, SIGTERM);
        int status = 0;
        // A process that does not stop within 10 s is killed: a test must never hang on it.
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            exited_ = true;
            status_ = -1;
        } else {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    pid_ = -1;
    return status_;
}

}  // namespace testtools
