/*
 * Keeps a list of the items drawn in one frame and answers button and text field calls from queues
 * of simulated input. Every drawing call that adds an item goes through Record, which starts a new
 * list when the frame number changes. Input queued with PressButton or TypeText waits, across
 * frames if need be, until a matching control is drawn and takes it.
 */
#include "engine/gui/gui_recorder.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {
namespace {

// Without an engine the frame is always 0, so items pile up until Clear.
int CurrentFrame() {
    const Engine* e = Engine::Current();
    return e ? e->FrameCount() : 0;
}

}  // namespace

const std::vector<GuiItem>& GuiRecorder::Items() const {
    static const std::vector<GuiItem> kNone;
    // Items of an earlier frame stay stored until the next Record, but are hidden here.
    return itemsFrame_ == CurrentFrame() ? items_ : kNone;
}

// The first match in drawing order wins. The pointer leads into items_, so it must not be kept
// past the next recorded item or Clear.
const GuiItem* GuiRecorder::Find(GuiItemKind kind, std::string_view text) const {
    for (const GuiItem& item : Items())
        if (item.kind == kind && item.text == text) return &item;
    return nullptr;
}

void GuiRecorder::PressButton(std::string label) { presses_.push_back(std::move(label)); }

void GuiRecorder::TypeText(std::string name, std::string text, bool submit) {
    typing_.push_back({std::move(name), std::move(text), submit});
}

void GuiRecorder::Clear() {
    items_.clear();
    // Differs from the 0 used without an engine, so the next Record begins afresh.
    itemsFrame_ = -1;
    windows_.clear();
    presses_.clear();
    typing_.clear();
}

void GuiRecorder::Record(GuiItemKind kind, const Rect& rect, bool laidOut, std::string_view text, int fontSize,
                         const GuiStyle& style) {
    const int frame = CurrentFrame();
    if (frame != itemsFrame_) {
        items_.clear();
        itemsFrame_ = frame;
    }
    GuiItem item;
    item.kind = kind;
    item.rect = rect;
    item.laidOut = laidOut;
    item.text = std::string(text);
    // With window 3 opened inside window 7 the stack is 7, 3: items get 3, and 7 again once the
    // inner one ends.
    item.window = windows_.empty() ? -1 : windows_.back();
    item.color = style.color;
    item.fontSize = fontSize;
    items_.push_back(std::move(item));
}

bool GuiRecorder::TakePress(std::string_view label) {
    auto it = std::find(presses_.begin(), presses_.end(), label);
    if (it == presses_.end()) return false;
    // One entry goes per draw, so a label queued twice presses two successive draws.
    presses_.erase(it);
    return true;
}

void GuiRecorder::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    Record(GuiItemKind::Label, rect, false, text, style.labelFontSize, style);
}

bool GuiRecorder::Button(const Rect& rect, std::string_view label, const GuiStyle& style) {
    Record(GuiItemKind::Button, rect, false, label, style.buttonFontSize, style);
    return TakePress(label);
}

void GuiRecorder::Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    Record(GuiItemKind::Box, rect, false, text, style.labelFontSize, style);
}

void GuiRecorder::BeginWindow(int id, const Rect& rect, std::string_view title, const GuiStyle& style) {
    Record(GuiItemKind::Window, rect, false, title, style.labelFontSize, style);
    // Record stored the enclosing window's id, or -1; a window carries its own instead.
    items_.back().window = id;
    windows_.push_back(id);
}

void GuiRecorder::EndWindow() {
    if (!windows_.empty()) windows_.pop_back();
}

Vector2 GuiRecorder::BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& /*view*/, const GuiStyle& style) {
    Record(GuiItemKind::ScrollView, rect, rect == Rect{}, {}, 0, style);
    return scroll;
}

void GuiRecorder::EndScrollView() {}

void GuiRecorder::LayoutLabel(std::string_view text, const GuiStyle& style) {
    Record(GuiItemKind::Label, {}, true, text, style.labelFontSize, style);
}

bool GuiRecorder::LayoutButton(std::string_view label, const GuiStyle& style) {
    Record(GuiItemKind::Button, {}, true, label, style.buttonFontSize, style);
    return TakePress(label);
}

bool GuiRecorder::TextField(const Rect& rect, std::string_view name, std::string& text, const GuiStyle& style) {
    bool submitted = false;
    auto it = std::find_if(typing_.begin(), typing_.end(), [&](const Typing& t) { return t.name == name; });
    if (it != typing_.end()) {
        // Copied out before the erase, which invalidates `it`. Without queued typing the caller's
        // text stays as it was.
        text = it->text;
        submitted = it->submit;
        typing_.erase(it);
    }
    Record(GuiItemKind::TextField, rect, rect == Rect{}, name, style.labelFontSize, style);
    // Set after Record, which takes no value, so the item shows the text including what was just
    // typed.
    items_.back().value = text;
    return submitted;
}

}  // namespace engine
