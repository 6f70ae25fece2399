/*
 * Runs a program through the shell with every word single-quoted, sends its two output streams to
 * files in a temporary directory, and reads them back once std::system returns.
 */
#include "tool_process.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace testtools {
namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

std::string Binary(const std::string& relative) {
    const char* dir = std::getenv("TORVANE_BINARY_DIR");
    if (!dir) throw std::runtime_error("TORVANE_BINARY_DIR is not set");
    return std::string(dir) + "/" + relative;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
    testsupport::TempDir capture;
    std::string command = Quote(program);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote((capture.Path() / "out").string()) + " 2>" + Quote((capture.Path() / "err").string());
    const int raw = std::system(command.c_str());
    ToolRun run;
    // A shell that fails to start and a program ended by a signal both give -1.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testsupport::ReadFile(capture.Path() / "out");
    run.err = testsupport::ReadFile(capture.Path() / "err");
    return run;
}

}  // namespace testtools
