#pragma once
// Runs the project's programs (below $TORVANE_BINARY_DIR) as processes, as a user would.

#include <string>
#include <vector>

namespace testtools {

struct ToolRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The full path of a built program, e.g. Binary("tools/pack/torvane-pack").
std::string Binary(const std::string& relative);

// Runs the program to its end and returns its exit status and output.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace testtools
