#pragma once
// UIInputField: an editable one-line text field that refuses characters matching any of its
// patterns (regular expressions, ICU syntax). It starts with "\p{Cs}" (the halves of a
// surrogate pair, so every emoji beyond the first plane) and "[\u2702-\u27B0]" (dingbats).
// Typed text is checked one UTF-16 unit at a time, as a phone's keyboard hands it over; a
// refused unit is dropped.
//
// Editing: a press on the field (its object needs a raycast target, say a background image)
// selects it through the event system and gives it the keyboard (Input::CaptureKeyboard), so
// the game's key queries read nothing while one types (a script may give it the keyboard too:
// ActivateInputField). Each frame it has the keyboard it takes the typed text
// (Input::InputString) at the caret and the keys: Backspace and Delete remove the character
// before / after the caret, the left and right arrows move it, Return
// submits (onSubmit, then onEndEdit) and lets the field go, Escape puts back the text it had
// when it got the keyboard and lets go. A press elsewhere lets it go too (onEndEdit).
//   textComponent   the Text showing the contents (the first Text below the field by default);
//                   while editing it shows the input method's uncommitted text at the caret
//   placeholder     shown while the contents are empty (optional)
//   caret           a thin bar at the caret while the field has the keyboard (at the end when
//                   it gets the keyboard; caretPosition in characters),
//                   `caretColor`, `caretWidth` canvas units wide, blinking `caretBlinkRate`
//                   times a second (0: steady)
//   characterLimit  most characters kept (code points); 0 = no limit

#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/event_handlers.h"

namespace engine {
class Graphic;
class Image;
class Text;
}  // namespace engine

class UIInputField : public engine::Component, public engine::ISelectHandler, public engine::IDeselectHandler {
public:
    UIInputField();
    ~UIInputField() override;

    std::vector<std::string> patterns;
    engine::Ref<engine::Text> textComponent;
    engine::Ref<engine::Graphic> placeholder;
    engine::Color caretColor{0.2f, 0.2f, 0.2f, 1};
    float caretWidth = 2;
    float caretBlinkRate = 0.85f;
    int characterLimit = 0;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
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
    void SetText(std::string text);
    // Types `utf8` at the end of the text through the check; returns what was kept.
    std::string Type(const std::string& utf8);
    // Removes the character (code point) before the caret; false when there was none.
    bool Backspace();
    // Removes the character after the caret; false when there was none.
    bool DeleteForward();
    // The caret, in characters from the start (typing goes in there); set within 0..length.
    int CaretPosition() const;
    void SetCaretPosition(int position);

    // Editing: whether the field has the keyboard; taking it and letting it go (as the event
    // system's selection does).
    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    // Return: onSubmit and onEndEdit with the text, and the field lets the keyboard go.
    void Submit();
    // The caret object while there is one (made on the first edit).
    engine::Image* Caret() const;

    void OnSelect(engine::BaseEventData& data) override;
    void OnDeselect(engine::BaseEventData& data) override;

    engine::Event<const std::string&>& OnValueChanged() { return valueChanged_; }
    engine::Event<const std::string&>& OnSubmit() { return submitted_; }
    engine::Event<const std::string&>& OnEndEdit() { return endEdit_; }

private:
    struct Compiled;
    Compiled& Patterns();
    void Changed();
    void ShowText();
    void PlaceCaret();

    std::string text_;
    bool inited_ = false;
    std::vector<std::string> compiledFrom_;
    std::unique_ptr<Compiled> compiled_;
    engine::Event<const std::string&> valueChanged_, submitted_, endEdit_;

    bool focused_ = false;
    std::string textAtFocus_;
    std::string composition_;
    float blinkStart_ = 0;
    engine::Ref<engine::Image> caretImage_;
    std::size_t caret_ = 0;  // byte offset, at a character's start
};
