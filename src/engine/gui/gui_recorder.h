#pragma once
// GuiRecorder: the debug GUI's back-end without a screen. It keeps what the last GUI pass drew
// (kind, rectangle, text, enclosing window, style), so tests and tools can read it, and it
// presses a button by its label: the next call of a button with that label returns true.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/gui/gui_backend.h"

namespace engine {

enum class GuiItemKind { Label, Button, Box, Window, ScrollView, TextField };

struct GuiItem {
    GuiItemKind kind = GuiItemKind::Label;
    Rect rect;  // empty for laid-out items
    bool laidOut = false;
    std::string text;   // label, caption, window title or text field name
    std::string value;  // a text field's contents
    int window = -1;    // id of the window it is in; -1 = none (a window's own id for a window)
    Color color;
    int fontSize = 0;
};

class GuiRecorder : public GuiBackend {
public:
    // The items of the latest frame that drew any; empty when the current frame drew none.
    const std::vector<GuiItem>& Items() const;
    const GuiItem* Find(GuiItemKind kind, std::string_view text) const;
    bool Shows(GuiItemKind kind, std::string_view text) const { return Find(kind, text) != nullptr; }
    // The next button drawn with this label reports a press.
    void PressButton(std::string label);
    // The next pass of the text field `name` finds `text` typed into it, and submitted when
    // `submit` is set.
    void TypeText(std::string name, std::string text, bool submit = true);
    void Clear();

    void Label(const Rect& rect, std::string_view text, const GuiStyle& style) override;
    bool Button(const Rect& rect, std::string_view label, const GuiStyle& style) override;
    void Box(const Rect& rect, std::string_view text, const GuiStyle& style) override;
    void BeginWindow(int id, const Rect& rect, std::string_view title, const GuiStyle& style) override;
    void EndWindow() override;
    Vector2 BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view, const GuiStyle& style) override;
    void EndScrollView() override;
    void LayoutLabel(std::string_view text, const GuiStyle& style) override;
    bool LayoutButton(std::string_view label, const GuiStyle& style) override;
    bool TextField(const Rect& rect, std::string_view name, std::string& text, const GuiStyle& style) override;

private:
    void Record(GuiItemKind kind, const Rect& rect, bool laidOut, std::string_view text, int fontSize,
                const GuiStyle& style);
    bool TakePress(std::string_view label);

    std::vector<GuiItem> items_;
    int itemsFrame_ = -1;
    std::vector<int> windows_;  // open windows, innermost last
    std::vector<std::string> presses_;
    struct Typing {
        std::string name, text;
        bool submit;
    };
    std::vector<Typing> typing_;
};

}  // namespace engine
