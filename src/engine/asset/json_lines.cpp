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
        if (depth > 512) return false;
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

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error, int& line) {
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The byte offset points just past the fault; count the lines up to it.
        const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < end; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        std::string reason = e.what();
        // nlohmann's text starts "[json.exception.parse_error.101] parse error at line 1, column 2: "
        if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        error = "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1) + ": " + reason;
        return false;
    }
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
