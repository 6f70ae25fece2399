#pragma once
// ImGuiGui: the debug GUI's back-end in the player, over Dear ImGui. A rectangle outside any
// window becomes a borderless, see-through ImGui window of that size holding the one item, so
// the GUI calls keep their fixed-rectangle meaning; inside a window, items are placed at their
// rectangle relative to the window, and laid-out items flow one below the other. Font sizes
// scale ImGui's font; 0 keeps its own size.

#include <string_view>
#include <vector>

#include "engine/gui/gui_backend.h"

namespace engine {

class ImGuiGui : public GuiBackend {
public:
    // Starts a frame's numbering of the anonymous item windows.
    void BeginFrame() {
        serial_ = 0;
        depth_ = 0;
        scrollWindows_.clear();
    }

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
    // Opens the anonymous window for an item outside windows; false when inside one.
    bool OpenItemWindow(const Rect& rect);
    void CloseItemWindow(bool opened);

    int serial_ = 0;
    int depth_ = 0;                    // open windows and scroll views
    std::vector<bool> scrollWindows_;  // per open scroll view: it opened an item window
};

}  // namespace engine
