#pragma once
// Where a value of a JSON text is: the line of the value a JSON pointer ("/children/0/name")
// names. Template problems are found on the parsed tree, which knows no positions; this maps
// them back for messages of the form "file:line: ...".

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// The deepest nesting of arrays and objects a content file may have. Real content stays far
// below it; a file beyond it is refused before it is parsed, so that no reader that walks the
// tree (templates, field values, messages) can run out of stack on it.
inline constexpr int kMaxJsonDepth = 512;

// 1-based line of the value at `pointer` ("" is the whole text); 0 when the text is not valid
// JSON or holds no such value.
int JsonLineOf(std::string_view text, std::string_view pointer);

// Parses a JSON text; false with "line N, column M: reason" in `error` and the line in `line`.
// Syntax errors, numbers beyond the range of a double (1e400) and nesting deeper than
// kMaxJsonDepth are all such failures; nothing is thrown.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error, int& line);

// A pointer token for an object key (RFC 6901: '~' -> "~0", '/' -> "~1").
std::string JsonPointerToken(std::string_view key);

}  // namespace engine
