#include "engine/asset/json_lines.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// A scanner over a JSON text that records the line where the wanted value starts. It reads
// keys as raw text (escapes other than \" and \\ are kept as written), which is all a pointer
// of ours needs.
class LineScanner {
public:
    LineScanner(std::string_view text, std::string_view target) : s_(text), target_(target) {}

    int Run() {
        std::string path;
        if (!Value(path, 0)) return 0;
        return found_;
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
            if (s_[i_] == '\n') ++line_;
            ++i_;
        }
    }

    bool String(std::string* out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                ++i_;
                if (out) {
                    if (s_[i_] == '"' || s_[i_] == '\\' || s_[i_] == '/') {
                        *out += s_[i_];
                    } else {
                        *out += '\\';
                        *out += s_[i_];
                    }
                }
            } else if (out) {
                *out += s_[i_];
            }
            ++i_;
        }
        if (i_ >= s_.size()) return false;
        ++i_;
        return true;
    }

    bool Value(std::string& path, int depth) {
        if (depth > kMaxJsonDepth) return false;
        Space();
        if (i_ >= s_.size()) return false;
        if (found_ == 0 && path == target_) found_ = line_;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            Space();
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            while (true) {
                Space();
                std::string key;
                if (!String(&key)) return false;
                Space();
                if (i_ >= s_.size() || s_[i_] != ':') return false;
                ++i_;
                const std::size_t keep = path.size();
                path += '/';
                path += JsonPointerToken(key);
                if (!Value(path, depth + 1)) return false;
                path.resize(keep);
                Space();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
                return false;
            }
        }
        if (c == '[') {
            ++i_;
            Space();
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            for (int index = 0;; ++index) {
                const std::size_t keep = path.size();
                path += '/';
                path += std::to_string(index);
                if (!Value(path, depth + 1)) return false;
                path.resize(keep);
                Space();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
                return false;
            }
        }
        if (c == '"') return String(nullptr);
        // A number, true, false or null: up to the next delimiter.
        const std::size_t start = i_;
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && s_[i_] != ',' && s_[i_] != ']' &&
               s_[i_] != '}')
            ++i_;
        return i_ > start;
    }

    std::string_view s_;
    std::string_view target_;
    std::size_t i_ = 0;
    int line_ = 1;
    int found_ = 0;
};

}  // namespace

int JsonLineOf(std::string_view text, std::string_view pointer) { return LineScanner(text, pointer).Run(); }

namespace {

// "line N, column M: " for the byte at `offset`, and the line in `line`.
std::string Where(std::string_view text, std::size_t offset, int& line) {
    const std::size_t end = std::min(offset, text.size());
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1) + ": ";
}

// The offset of the first bracket that opens a level beyond kMaxJsonDepth, or npos. Counted on
// the text so that the parser never builds such a tree.
std::size_t TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Where the number literal `token` stands in the text (the parser names it but gives no
// position), or the end of the text when it cannot be found.
std::size_t FindNumber(std::string_view text, std::string_view token) {
    if (token.empty()) return text.size();
    for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
        const bool before = at > 0 && IsNumberChar(text[at - 1]);
        const bool after = at + token.size() < text.size() && IsNumberChar(text[at + token.size()]);
        if (!before && !after) return at;
    }
    return text.size();
}

}  // namespace

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error, int& line) {
    if (const std::size_t deep = TooDeep(text); deep != std::string_view::npos) {
        error = Where(text, deep, line) + "arrays and objects are nested deeper than " + std::to_string(kMaxJsonDepth) +
                " levels";
        return false;
    }
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The byte offset points just past the fault.
        const std::string where = Where(text, e.byte > 0 ? e.byte - 1 : 0, line);
        std::string reason = e.what();
        // nlohmann's text starts "[json.exception.parse_error.101] parse error at line 1, column 2: "
        if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        error = where + reason;
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond the range of a double; the text names it as "... parsing '1e400'".
        const std::string reason = e.what();
        std::string token;
        if (auto open = reason.find('\''), close = reason.rfind('\''); open != std::string::npos && close > open)
            token = reason.substr(open + 1, close - open - 1);
        error = Where(text, FindNumber(text, token), line) + "the number " + (token.empty() ? "" : token + " ") +
                "is out of range";
    } catch (const nlohmann::json::exception& e) {
        error = Where(text, text.size(), line) + e.what();
    }
    out = nlohmann::json();
    return false;
}

std::string JsonPointerToken(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace engine
