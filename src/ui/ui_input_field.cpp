/*
 * Keeps an edited UTF-8 string with a byte-offset caret and mirrors it into a text, a placeholder
 * and a caret bar. While the field is focused, Update passes the frame's typed text and key
 * presses to the editing methods, which change the string and then call Changed to redraw and
 * raise the event. LateUpdate follows by placing the caret bar from the text's latest layout.
 * Focus comes and goes through ActivateInputField and DeactivateInputField, which also call the
 * event system and may be called back by it, so both return at once when there is nothing to
 * change.
 */
#include "ui/ui_input_field.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Keeps the ICU types out of the header. The header only declares this struct, so the constructor
// and destructor have to be defined below it, where unique_ptr can see the full type.
struct UIInputField::Compiled {
    std::vector<std::unique_ptr<icu::RegexPattern>> list;
};

UIInputField::UIInputField() : compiled_(std::make_unique<Compiled>()) {}
// Drops the keyboard claim made with this pointer; unlike DeactivateInputField it raises no event
// and touches no other object.
UIInputField::~UIInputField() { engine::Input::ReleaseKeyboard(this); }

void UIInputField::Awake() {
    Init();
    if (!textComponent) {
        for (engine::Text* t : Owner()->GetComponentsInChildren<engine::Text>(true)) {
            // The placeholder may itself be a Text below the field, and taking it would write the
            // contents into the hint. It is held as a Graphic, hence the cast for the comparison.
            if (static_cast<engine::Graphic*>(t) == placeholder.Get()) continue;
            textComponent = t;
            break;
        }
    }
    ShowText();
}

void UIInputField::OnDisable() { DeactivateInputField(); }

// Does nothing when OnDisable has already ended the edit, so onEndEdit is not raised a second
// time.
void UIInputField::OnDestroy() { DeactivateInputField(); }

void UIInputField::Init() {
    // A script may call Init before Awake and then change the patterns; the flag keeps Awake from
    // adding the two defaults again.
    if (inited_) return;
    inited_ = true;
    AddPatterns("\\p{Cs}");
    AddPatterns("[\\u2702-\\u27B0]");
}

void UIInputField::AddPatterns(const std::string& s) { patterns.push_back(s); }

// With an empty list ValidateInput accepts every unit unchanged.
void UIInputField::ClearPatterns(const std::string&) { patterns.clear(); }

// Compiles lazily. The pattern list is a public field that can change without notice, so it is
// compared by value with the list last compiled; both start empty, which matches the empty
// compiled list.
UIInputField::Compiled& UIInputField::Patterns() {
    if (compiledFrom_ == patterns) return *compiled_;
    compiled_->list.clear();
    for (const std::string& p : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse{};
        std::unique_ptr<icu::RegexPattern> rx(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(p), 0, parse, status));
        if (U_FAILURE(status) || !rx) {
            engine::Log::Error("UIInputField " + Owner()->Name() + ": the pattern \"" + p +
                               "\" is not a regular expression (" + u_errorName(status) + ")");
            // The bad pattern is skipped but still recorded in compiledFrom_ below, so it is
            // logged once per change of the list and not on each check.
            continue;
        }
        compiled_->list.push_back(std::move(rx));
    }
    compiledFrom_ = patterns;
    return *compiled_;
}

namespace {
// Looks for a match anywhere in the string, not a match of the whole. An ICU failure counts as no
// match. The matcher refers to `s` without copying it, so it must not outlive this call.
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
        // For example U+1F600 is D83D DE00: "\p{Cs}" does not match the pair read as one code
        // point, but it matches D83D alone.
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

namespace {
// Counts the bytes that do not have the form 10xxxxxx, since each code point has one such lead
// byte: "é" (C3 A9) counts as 1.
int CodePoints(const std::string& utf8) {
    return static_cast<int>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

// Inserts at the caret, not at the end of the text. When the patterns let both halves of a
// surrogate pair through, they are appended one after the other and form the pair again.
std::string UIInputField::Type(const std::string& utf8) {
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(utf8);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < in.length(); ++i) {
        const char16_t c = ValidateInput(static_cast<char16_t>(in.charAt(i)));
        if (c != 0) kept.append(static_cast<UChar>(c));
    }
    if (characterLimit > 0) {
        // A limit of 5 with "abc" present leaves room for 2. SetText does not apply the limit, so
        // the text may already exceed it; the room is then 0.
        const int room = std::max(0, characterLimit - CodePoints(text_));
        // Room is in code points while truncate takes UTF-16 units; moveIndex32 converts between
        // them, so the cut cannot fall inside a surrogate pair.
        if (kept.countChar32() > room) kept.truncate(kept.moveIndex32(0, room));
    }
    std::string out;
    kept.toUTF8String(out);
    // Input that was refused or cut away entirely raises no change event.
    if (!out.empty()) {
        text_.insert(caret_, out);
        caret_ += out.size();
        Changed();
    }
    return out;
}

// Sets the contents as given: no pattern check, no character limit and no onValueChanged.
void UIInputField::SetText(std::string text) {
    text_ = std::move(text);
    caret_ = text_.size();
    ShowText();
}

namespace {
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The code point boundary before / after byte `at`.
std::size_t Before(const std::string& s, std::size_t at) {
    if (at == 0) return 0;
    // Steps back one byte, then on over continuation bytes. From 3, just behind "€" (E2 82 AC), it
    // passes 2 and 1 and stops at 0.
    --at;
    while (at > 0 && Continuation(s[at])) --at;
    return at;
}
std::size_t After(const std::string& s, std::size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && Continuation(s[at])) ++at;
    return at;
}
}  // namespace

int UIInputField::CaretPosition() const { return CodePoints(text_.substr(0, caret_)); }

void UIInputField::SetCaretPosition(int position) {
    caret_ = 0;
    // Walks whole code points, so caret_ stays on a character's start. A negative position ends at
    // 0 and one past the end at the text's size, which lets the arrow keys pass their result
    // unchecked.
    for (int i = 0; i < position && caret_ < text_.size(); ++i) caret_ = After(text_, caret_);
    // Restarting the blink shows the caret at once after a move.
    blinkStart_ = engine::Engine::Current() ? engine::Time::RealTime() : 0;
    ShowText();
}

bool UIInputField::Backspace() {
    if (caret_ == 0) return false;
    const std::size_t from = Before(text_, caret_);
    text_.erase(from, caret_ - from);
    caret_ = from;
    Changed();
    return true;
}

bool UIInputField::DeleteForward() {
    if (caret_ >= text_.size()) return false;
    text_.erase(caret_, After(text_, caret_) - caret_);
    Changed();
    return true;
}

void UIInputField::Changed() {
    blinkStart_ = engine::Engine::Current() ? engine::Time::RealTime() : 0;
    // The display is updated before the event, so handlers find the text component already showing
    // the new contents.
    ShowText();
    valueChanged_.Raise(text_);
}

void UIInputField::ShowText() {
    // substr throws when its start lies beyond the end, so the caret is brought back into the text
    // first.
    if (caret_ > text_.size()) caret_ = text_.size();
    if (engine::Text* t = textComponent.Get()) {
        // The uncommitted input is spliced in for display only; text_ receives it when it arrives
        // as typed text.
        t->SetText(focused_ ? text_.substr(0, caret_) + composition_ + text_.substr(caret_) : text_);
    }
    if (engine::Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty() && composition_.empty());
}

void UIInputField::ActivateInputField() {
    if (focused_) return;
    // Set before the event system is told below: selecting the owner can lead back here through
    // OnSelect, and that inner call must return at once.
    focused_ = true;
    // Kept for Escape, which restores it.
    textAtFocus_ = text_;
    caret_ = text_.size();
    composition_.clear();
    blinkStart_ = engine::Engine::Current() ? engine::Time::RealTime() : 0;
    engine::Input::CaptureKeyboard(this);
    ShowText();
    // Taken by a script: the event system selects it too, so that a press elsewhere lets it go.
    if (engine::EventSystem* es = engine::EventSystem::Current(); es && es->CurrentSelectedGameObject() != Owner()) {
        es->SetSelectedGameObject(Owner());
    }
}

void UIInputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, because deselecting below can come back through OnDeselect; the inner call
    // then returns and onEndEdit is raised once.
    focused_ = false;
    composition_.clear();
    engine::Input::ReleaseKeyboard(this);
    if (engine::Image* c = caretImage_.Get()) c->Owner()->SetActive(false);
    ShowText();
    // The event system lets go of the field too, so that a press on it selects it again.
    if (engine::EventSystem* es = engine::EventSystem::Current(); es && es->CurrentSelectedGameObject() == Owner()) {
        es->SetSelectedGameObject(nullptr);
    }
    // Raised last, when the keyboard is released and IsFocused is false, so a handler sees a
    // finished edit.
    endEdit_.Raise(text_);
}

void UIInputField::Submit() {
    // text_ is read again for onEndEdit, so a handler that replaces the text here changes what
    // that event carries.
    submitted_.Raise(text_);
    DeactivateInputField();
}

void UIInputField::OnSelect(engine::BaseEventData&) { ActivateInputField(); }

void UIInputField::OnDeselect(engine::BaseEventData&) { DeactivateInputField(); }

void UIInputField::Update() {
    if (!focused_) return;
    // Text goes in before the keys, so "a" and Return arriving in one frame submit a text that
    // includes the "a".
    if (!engine::Input::InputString().empty()) Type(engine::Input::InputString());
    if (engine::Input::CompositionString() != composition_) {
        composition_ = engine::Input::CompositionString();
        ShowText();
    }
    for (const engine::KeyEvent& e : engine::Input::KeyEvents()) {
        // Return or Escape ends the edit in the middle of this list; the focus test drops the
        // frame's remaining keys.
        if (!e.down || !focused_) continue;
        switch (e.key) {
            case engine::KeyCode::Backspace: Backspace(); break;
            case engine::KeyCode::Delete: DeleteForward(); break;
            case engine::KeyCode::LeftArrow: SetCaretPosition(CaretPosition() - 1); break;
            case engine::KeyCode::RightArrow: SetCaretPosition(CaretPosition() + 1); break;
            case engine::KeyCode::Return: Submit(); break;
            case engine::KeyCode::Escape:
                // An unchanged text raises no onValueChanged. The restore comes before the field
                // is let go, so onEndEdit carries the restored text.
                if (text_ != textAtFocus_) {
                    text_ = textAtFocus_;
                    caret_ = text_.size();
                    Changed();
                }
                DeactivateInputField();
                break;
            default: break;
        }
    }
}

engine::Image* UIInputField::Caret() const { return caretImage_.Get(); }

void UIInputField::LateUpdate() {
    if (!focused_) return;
    engine::Text* text = textComponent.Get();
    if (!text) return;
    // Made on the first focused frame that has a text component, as a child of the text's object,
    // so it can be placed in the text's space. Ending the edit only hides it.
    if (!caretImage_) {
        engine::SceneObject* o = engine::SceneObject::Create("Caret", text->Owner());
        o->AddComponent<engine::RectTransform>();
        auto* image = o->AddComponent<engine::Image>();
        // The bar must not catch presses meant for the field beneath it.
        image->raycastTarget = false;
        caretImage_ = image;
    }
    engine::Image& caret = *caretImage_;
    // Shown for the first half of each period: at 0.85 blinks a second the period is about 1.18 s,
    // the bar visible for 0.59 s. The first test also keeps a rate of 0 out of the divisions.
    const bool shown = caretBlinkRate <= 0 ||
                       std::fmod(engine::Time::RealTime() - blinkStart_, 1.0f / caretBlinkRate) < 0.5f / caretBlinkRate;
    caret.Owner()->SetActive(shown);
    caret.SetColor(caretColor);
    PlaceCaret();
    // The input method's window goes beside the field.
    const auto* own = GetComponent<engine::RectTransform>();
    const auto* canvas = Owner()->GetComponentInParent<engine::Canvas>();
    if (own && canvas) {
        const engine::Rect r = own->CanvasRect();
        // Scales the rectangle from canvas units: a width of 200 at a factor of 1.5 is passed on
        // as 300.
        const float k = canvas->ScaleFactor();
        engine::Input::SetTextInputArea({r.x * k, r.y * k, r.width * k, r.height * k});
    }
}

// After the character before the caret (the input method's text included) as the text's last
// mesh pass laid it out, in the text's local space.
void UIInputField::PlaceCaret() {
    // Relies on LateUpdate having checked the text and made the caret image.
    engine::Text& text = *textComponent;
    auto* rt = caretImage_->GetComponent<engine::RectTransform>();
    const auto* own = text.GetComponent<engine::RectTransform>();
    if (!rt || !own) return;
    const engine::TextGenerator& gen = text.CachedTextGenerator();
    // The generator's measures are divided by this to reach local units; the fallback of 1 avoids
    // dividing by zero.
    const float ppu = text.PixelsPerUnit() > 0 ? text.PixelsPerUnit() : 1;
    const engine::Rect r = own->GetRect();
    float x = 0, top = 0, height = static_cast<float>(text.fontSize);
    const auto& chars = gen.Characters();
    const int index = CaretPosition() + CodePoints(composition_);
    if (!chars.empty() && !gen.Lines().empty() && !text.GetText().empty()) {
        // The layout can hold fewer characters than the text has now, so the index is clamped to
        // what was laid out.
        const int at = std::clamp(index, 0, static_cast<int>(chars.size()));
        // The right edge of the preceding character: cursorPos.x 30 and charWidth 10 at 2 pixels
        // per unit give 20.
        x = at > 0 ? chars[static_cast<std::size_t>(at - 1)].cursorPos.x +
                         chars[static_cast<std::size_t>(at - 1)].charWidth
                   : chars[0].cursorPos.x;
        x /= ppu;
        // The line holding that character.
        const engine::UILineInfo* line = &gen.Lines().front();
        // Lines come in order, so the last one starting at or before the character wins: with
        // starts 0, 5 and 9 and `at` 6, character 5 picks the second line.
        for (const engine::UILineInfo& l : gen.Lines())
            if (l.startCharIdx <= std::max(at - 1, 0)) line = &l;
        top = line->topY / ppu;
        height = static_cast<float>(line->height) / ppu;
    } else {
        // Nothing laid out: where the alignment starts a line.
        const int a = static_cast<int>(text.alignment);
        // Reads the alignment as a grid of three columns by three rows: 5 gives column 2 and row
        // 1, the right edge at middle height.
        const int column = a % 3, row = a / 3;
        x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2 : r.XMax();
        // The middle row centres the bar: r.y -20, r.height 40 and a bar of 20 give a top of 10,
        // so it reaches down to -10.
        top = row == 0 ? r.YMax() : row == 1 ? r.y + (r.height + height) / 2 : r.y + height;
    }
    // Hung from the text's own origin (its pivot).
    rt->anchorMin = rt->anchorMax = own->pivot;
    // With the pivot at its top left corner, the bar extends right and down from the point set
    // next.
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, top};
    rt->sizeDelta = {caretWidth, height};
}
