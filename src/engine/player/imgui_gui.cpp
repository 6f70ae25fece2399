/*
 * Carries out the GUI's drawing calls with Dear ImGui. An item outside any window is wrapped by
 * OpenItemWindow and CloseItemWindow in an ImGui window of its own; depth_, raised by windows and
 * scroll views, decides whether that is needed. serial_ numbers these windows and the buttons in
 * call order, so BeginFrame has to reset it each frame for an item to keep its id.
 */
#include "engine/player/imgui_gui.h"

#include <imgui.h>

#include <string>

namespace engine {
namespace {

// Input stays enabled, so buttons in such a window still work; NoFocusOnAppearing keeps a new item
// from taking the focus.
constexpr ImGuiWindowFlags kItemWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

ImVec4 ToIm(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// ImGui's own font is 13 pixels high.
void ApplyFont(int size) { ImGui::SetWindowFontScale(size > 0 ? static_cast<float>(size) / 13.f : 1.f); }

// ImGui takes '#' in labels as the start of an id; the caption is shown whole and the id is
// made from the item's place in the frame.
std::string Id(std::string_view text, int serial) { return std::string(text) + "##" + std::to_string(serial); }

}  // namespace

bool ImGuiGui::OpenItemWindow(const Rect& rect) {
    if (depth_ > 0) {
        // Relative to the window's corner: a rectangle at 10, 20 lands 10 right of it and 20
        // below.
        ImGui::SetCursorPos({rect.x, rect.y});
        return false;
    }
    ImGui::SetNextWindowPos({rect.x, rect.y});
    ImGui::SetNextWindowSize({rect.width, rect.height});
    // Without padding the item starts exactly at the rectangle's corner. The style stays pushed
    // until CloseItemWindow pops it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin(("##gui" + std::to_string(serial_++)).c_str(), nullptr, kItemWindow);
    return true;
}

void ImGuiGui::CloseItemWindow(bool opened) {
    if (!opened) return;
    // ImGui wants an End for each Begin, whatever Begin returned.
    ImGui::End();
    ImGui::PopStyleVar();
}

void ImGuiGui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    const bool opened = OpenItemWindow(rect);
    ApplyFont(style.labelFontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, ToIm(style.color));
    // The wrap position is an x within the window, not a width: from x 30 with width 100, lines
    // break at 130.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + rect.width);
    // Both ends are passed because a string_view need not end in a zero.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    CloseItemWindow(opened);
}

bool ImGuiGui::Button(const Rect& rect, std::string_view label, const GuiStyle& style) {
    const bool opened = OpenItemWindow(rect);
    ApplyFont(style.buttonFontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, ToIm(style.color));
    // Outside a window a button uses two numbers, such as 4 for the window and 5 for itself. A
    // click spans several frames, so they must stay the same from press to release.
    const bool pressed = ImGui::Button(Id(label, serial_++).c_str(), {rect.width, rect.height});
    ImGui::PopStyleColor();
    CloseItemWindow(opened);
    return pressed;
}

void ImGuiGui::Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    const bool opened = OpenItemWindow(rect);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The draw list works in screen coordinates, unlike rect. Filling does not move the cursor, so
    // the text starts at the same corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(at, {at.x + rect.width, at.y + rect.height}, ImGui::GetColorU32(ImGuiCol_FrameBg));
    if (!text.empty()) {
        ApplyFont(style.labelFontSize);
        ImGui::PushStyleColor(ImGuiCol_Text, ToIm(style.color));
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopStyleColor();
    }
    CloseItemWindow(opened);
}

void ImGuiGui::BeginWindow(int id, const Rect& rect, std::string_view title, const GuiStyle& style) {
    ImGui::SetNextWindowPos({rect.x, rect.y}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({rect.width, rect.height}, ImGuiCond_Always);
    // ImGui makes the id only from the part starting at "###", so a title going from "Score 1" to
    // "Score 2" keeps the same window.
    ImGui::Begin((std::string(title) + "###window" + std::to_string(id)).c_str(), nullptr,
                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize);
    ApplyFont(style.labelFontSize);
    ++depth_;
}

void ImGuiGui::EndWindow() {
    // An EndWindow with nothing open is ignored.
    if (depth_ == 0) return;
    --depth_;
    ImGui::End();
}

Vector2 ImGuiGui::BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& /*view*/, const GuiStyle& /*style*/) {
    const bool laidOut = rect == Rect{};
    // An empty rectangle means laid out, and the && then skips opening an item window. The result
    // is kept for EndScrollView.
    scrollWindows_.push_back(!laidOut && OpenItemWindow(rect));
    // Laid out, width 0 takes the width that is left, and the negative height leaves room for one
    // framed row below.
    const ImVec2 size = laidOut ? ImVec2{0, -ImGui::GetFrameHeightWithSpacing()} : ImVec2{rect.width, rect.height};
    ImGui::BeginChild(("##scroll" + std::to_string(serial_++)).c_str(), size, false);
    ImGui::SetScrollX(scroll.x);
    ImGui::SetScrollY(scroll.y);
    ++depth_;
    return {ImGui::GetScrollX(), ImGui::GetScrollY()};
}

void ImGuiGui::EndScrollView() {
    if (depth_ == 0) return;
    --depth_;
    // The child ends before the item window that may hold it.
    ImGui::EndChild();
    const bool opened = !scrollWindows_.empty() && scrollWindows_.back();
    if (!scrollWindows_.empty()) scrollWindows_.pop_back();
    CloseItemWindow(opened);
}

void ImGuiGui::LayoutLabel(std::string_view text, const GuiStyle& style) {
    ImGui::PushStyleColor(ImGuiCol_Text, ToIm(style.color));
    // TextWrapped takes a format, so the text goes in as an argument and a '%' in it is shown as
    // it is. The font scale is the one last set for the window.
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopStyleColor();
}

bool ImGuiGui::TextField(const Rect& rect, std::string_view name, std::string& text, const GuiStyle& style) {
    const bool laidOut = rect == Rect{};
    const bool opened = !laidOut && OpenItemWindow(rect);
    ApplyFont(style.labelFontSize);
    // ImGui edits a fixed buffer; a line of the console is short, 1 KiB is plenty.
    char buffer[1024];
    // At most 1023 bytes fit beside the closing zero.
    const std::size_t n = text.copy(buffer, sizeof buffer - 1);
    buffer[n] = '\0';
    if (!laidOut) ImGui::SetNextItemWidth(rect.width);
    // The id comes from the name and not from serial_, so inside a window the field keeps the
    // keyboard when items before it come and go. Fields in one window need different names.
    const bool submitted = ImGui::InputText(("##field" + std::string(name)).c_str(), buffer, sizeof buffer,
                                            ImGuiInputTextFlags_EnterReturnsTrue);
    // Copied back on every call, so the caller sees typing before Enter is pressed.
    text = buffer;
    if (submitted) ImGui::SetKeyboardFocusHere(-1);  // keep typing the next line
    CloseItemWindow(opened);
    return submitted;
}

bool ImGuiGui::LayoutButton(std::string_view label, const GuiStyle& style) {
    ImGui::PushStyleColor(ImGuiCol_Text, ToIm(style.color));
    // Without a size ImGui fits the button to its caption.
    const bool pressed = ImGui::Button(Id(label, serial_++).c_str());
    ImGui::PopStyleColor();
    return pressed;
}

}  // namespace engine
