#include "ui/ui_input_field.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "engine/log/log.h"

struct UIInputField::Compiled {
    std::vector<std::unique_ptr<icu::RegexPattern>> list;
};

UIInputField::UIInputField() : compiled_(std::make_unique<Compiled>()) {}
UIInputField::~UIInputField() = default;

void UIInputField::Init() {
    if (inited_) return;
    inited_ = true;
    AddPatterns("\\p{Cs}");
    AddPatterns("[\\u2702-\\u27B0]");
}

void UIInputField::AddPatterns(const std::string& s) { patterns.push_back(s); }

void UIInputField::ClearPatterns(const std::string&) { patterns.clear(); }

UIInputField::Compiled& UIInputField::Patterns() {
    if (compiledFrom_ == patterns) return *compiled_;
    compiled_->list.clear();
    for (const std::string& p : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse{};
        std::unique_ptr<icu::RegexPattern> rx(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(p), 0, parse, status));
        if (U_FAILURE(status) || !rx) {
            engine::Log::Error("UIInputField " + Owner()->Name() + ": the pattern \"" + p + "\" is not a regular expression (" +
                               u_errorName(status) + ")");
            continue;
        }
        compiled_->list.push_back(std::move(rx));
    }
    compiledFrom_ = patterns;
    return *compiled_;
}

namespace {
bool Finds(const icu::RegexPattern& rx, const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(rx.matcher(s, status));
    return U_SUCCESS(status) && m && m->find();
}
}  // namespace

bool UIInputField::CheckIsEmoji(const std::string& s) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    for (const auto& rx : Patterns().list) {
        if (Finds(*rx, u)) return true;
    }
    // The patterns speak of UTF-16 units (a surrogate half is one); ICU reads a pair as one
    // code point, so the units are tried one by one as well.
    for (int32_t i = 0; i < u.length(); ++i) {
        if (ValidateInput(static_cast<char16_t>(u.charAt(i))) == 0) return true;
    }
    return false;
}

char16_t UIInputField::ValidateInput(char16_t unit) {
    if (patterns.empty()) return unit;
    const icu::UnicodeString one(static_cast<UChar>(unit));
    for (const auto& rx : Patterns().list) {
        if (Finds(*rx, one)) return 0;
    }
    return unit;
}

std::string UIInputField::Type(const std::string& utf8) {
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(utf8);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < in.length(); ++i) {
        const char16_t c = ValidateInput(static_cast<char16_t>(in.charAt(i)));
        if (c != 0) kept.append(static_cast<UChar>(c));
    }
    std::string out;
    kept.toUTF8String(out);
    if (!out.empty()) {
        text_ += out;
        valueChanged_.Raise(text_);
    }
    return out;
}
