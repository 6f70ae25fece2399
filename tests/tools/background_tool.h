#pragma once
// A project program run in the background for as long as a test needs it (a server, a client
// that keeps running): standard output and standard error go to files the test reads while it
// runs; the process is stopped with SIGTERM (and reaped) when the object goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testtools {

class BackgroundTool {
public:
    // Starts `program` with `args`; its output goes to <logDir>/<name>.out and .err.
    BackgroundTool(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& logDir, const std::string& name);
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    std::string Out() const;
    std::string Err() const;
    // Waits until `text` appears in the output (standard output and error) after `from`
    // characters of it; the position just past it, or npos once `timeout` passed or the process
    // ended without it.
    std::size_t WaitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t from = 0) const;
    // The first line of standard output as a number (a server's port); 0 when none came in time.
    int FirstLineNumber(std::chrono::milliseconds timeout) const;
    bool Running() const;
    // SIGTERM and wait; the exit status (-1 when it did not exit normally).
    int Stop();

private:
    std::string Both() const;

    pid_t pid_ = -1;
    std::filesystem::path out_, err_;
    mutable bool exited_ = false;
    mutable int status_ = -1;
};

}  // namespace testtools
