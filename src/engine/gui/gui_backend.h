#pragma once
// GuiBackend: what draws the immediate-mode debug GUI. The player draws through Dear ImGui;
// headless runs and tests keep a recording back-end (gui_recorder.h). Rectangles are design
// pixels, top-left origin; inside a window or a scroll view they are relative to it. Each call
// receives the style in use when it was made.

#include <string>
#include <string_view>

#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/gui/gui_style.h"

namespace engine {

class GuiBackend {
public:
    virtual ~GuiBackend() = default;

    virtual void Label(const Rect& rect, std::string_view text, const GuiStyle& style) = 0;
    // True when the button was pressed (released over it) since its last call.
    virtual bool Button(const Rect& rect, std::string_view label, const GuiStyle& style) = 0;
    virtual void Box(const Rect& rect, std::string_view text, const GuiStyle& style) = 0;
    virtual void BeginWindow(int id, const Rect& rect, std::string_view title, const GuiStyle& style) = 0;
    virtual void EndWindow() = 0;
    // Returns the scroll position after this frame's scrolling.
    virtual Vector2 BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view, const GuiStyle& style) = 0;
    virtual void EndScrollView() = 0;
    // Automatic layout: one item below the other, inside the current window or scroll view.
    virtual void LayoutLabel(std::string_view text, const GuiStyle& style) = 0;
    virtual bool LayoutButton(std::string_view label, const GuiStyle& style) = 0;
    // A one-line text field named `name` (unique in the pass) that edits `text` in place;
    // true when the user submitted it (Enter) this frame.
    virtual bool TextField(const Rect& rect, std::string_view name, std::string& text, const GuiStyle& style) = 0;
};

}  // namespace engine
