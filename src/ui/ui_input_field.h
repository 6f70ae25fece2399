#pragma once
// UIInputField: a text input that refuses characters matching any of its patterns (regular
// expressions, ICU syntax). It starts with "\p{Cs}" (the halves of a surrogate pair, so every
// emoji beyond the first plane) and "[\u2702-\u27B0]" (dingbats). Typed text is checked one
// UTF-16 unit at a time, as a phone's keyboard hands it over; a refused unit is dropped.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

class UIInputField : public engine::Component {
public:
    UIInputField();
    ~UIInputField() override;

    std::vector<std::string> patterns;

    void Awake() override { Init(); }
    // Puts the two emoji patterns in (once).
    void Init();
    // Adds a pattern; one that does not compile is logged and left out.
    void AddPatterns(const std::string& s);
    // Empties the list (the argument is not used).
    void ClearPatterns(const std::string& s);
    // Whether any pattern matches anywhere in `s` (UTF-8).
    bool CheckIsEmoji(const std::string& s);
    // The unit itself when accepted, 0 when refused.
    char16_t ValidateInput(char16_t unit);

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // Types `utf8` at the end of the text through the check; returns what was kept.
    std::string Type(const std::string& utf8);
    engine::Event<const std::string&>& OnValueChanged() { return valueChanged_; }

private:
    struct Compiled;
    Compiled& Patterns();

    std::string text_;
    bool inited_ = false;
    std::vector<std::string> compiledFrom_;
    std::unique_ptr<Compiled> compiled_;
    engine::Event<const std::string&> valueChanged_;
};
