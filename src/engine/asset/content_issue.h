#pragma once
// A problem found while reading a content file (template, scene, material, ...): where it is,
// as a JSON pointer into the file, and what is wrong.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ContentIssue {
    std::string pointer;  // JSON pointer of the value at fault ("" for the whole file)
    std::string message;
    int line = 0;  // when known without the text (syntax errors)
};

// "file:line: message", the line looked up in `text` when the issue does not carry it.
std::string FormatContentIssue(std::string_view file, std::string_view text, const ContentIssue& issue);

// Parses a content file's JSON text; a syntax error is recorded as "not valid JSON: ..." with its
// line, and false returned.
bool ParseContentJson(std::string_view text, nlohmann::json& out, std::vector<ContentIssue>& issues);

}  // namespace engine
