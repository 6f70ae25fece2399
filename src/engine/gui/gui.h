#pragma once
// Gui: the immediate-mode debug GUI that components draw from OnGUI, each GUI pass. Calls go
// to the back-end in use: Dear ImGui in the player, the recorder elsewhere (the default), so
// drawing never fails for want of a window. The look comes from GuiStyle::Current().
//
//   void OnGUI() override {
//       Gui::Label({10, 20, 600, 600}, std::to_string(fps));
//       if (Gui::Button({Screen::Width() - 60.f, 0, 60, 60}, "log")) open = !open;
//       Gui::Window(0, rect, [&](int) { GuiLayout::Label("Error"); }, "错误窗口");
//   }

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace engine {

class GuiBackend;
class GuiRecorder;

class Gui {
public:
    static void Label(const Rect& rect, std::string_view text);
    static bool Button(const Rect& rect, std::string_view label);
    static void Box(const Rect& rect, std::string_view text = {});
    // Draws a window and its contents (`contents` gets the id); returns the window's rect.
    static Rect Window(int id, const Rect& rect, const std::function<void(int)>& contents, std::string_view title);
    static Vector2 BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view);
    static void EndScrollView();
    // A one-line text field editing `text`; true when it was submitted (Enter) this frame.
    static bool TextField(const Rect& rect, std::string_view name, std::string& text);

    // The back-end in use; null puts the recorder back. The caller keeps ownership.
    static void SetBackend(GuiBackend* backend);
    static GuiBackend& Backend();
    // The process's recorder (the back-end when no other is set).
    static GuiRecorder& Recorder();
};

class GuiLayout {
public:
    static void Label(std::string_view text);
    static bool Button(std::string_view label);
    static Vector2 BeginScrollView(Vector2 scroll);
    static void EndScrollView();
};

}  // namespace engine
