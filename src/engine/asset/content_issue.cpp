/*
 * Turns problems found in content files into messages with a line number, and reports JSON syntax
 * errors in the same form.
 */
#include "engine/asset/content_issue.h"

#include "engine/asset/json_lines.h"

namespace engine {

std::string FormatContentIssue(std::string_view file, std::string_view text, const ContentIssue& issue) {
    const int line = issue.line > 0 ? issue.line : JsonLineOf(text, issue.pointer);
    std::string out(file);
    // Without a known line the number is left out: "a.mat:3: message" becomes "a.mat: message".
    if (line > 0) out += ":" + std::to_string(line);
    out += ": " + issue.message;
    return out;
}

bool ParseContentJson(std::string_view text, nlohmann::json& out, std::vector<ContentIssue>& issues) {
    std::string error;
    int line = 0;
    if (ParseJsonText(text, out, error, line)) return true;
    issues.push_back({"", "not valid JSON: " + error, line});
    return false;
}

}  // namespace engine
