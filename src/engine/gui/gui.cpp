/*
 * Passes each immediate-mode call on to a back-end, together with the style current at that
 * moment. Gui and GuiLayout hold no drawing state of their own: both go through Gui::Backend(),
 * which looks up one shared pointer on every call. Begin and end calls must therefore reach the
 * same back-end, so it should not be switched between them.
 */
#include "engine/gui/gui.h"

#include "engine/gui/gui_recorder.h"
#include "engine/gui/gui_style.h"

namespace engine {
namespace {

// Not owned: it must be reset through SetBackend before the object it points to is destroyed.
GuiBackend* gBackend = nullptr;

}  // namespace

GuiRecorder& Gui::Recorder() {
    static GuiRecorder recorder;
    return recorder;
}

void Gui::SetBackend(GuiBackend* backend) { gBackend = backend; }

GuiBackend& Gui::Backend() { return gBackend ? *gBackend : Recorder(); }

void Gui::Label(const Rect& rect, std::string_view text) { Backend().Label(rect, text, GuiStyle::Current()); }

bool Gui::Button(const Rect& rect, std::string_view label) {
    return Backend().Button(rect, label, GuiStyle::Current());
}

void Gui::Box(const Rect& rect, std::string_view text) { Backend().Box(rect, text, GuiStyle::Current()); }

Rect Gui::Window(int id, const Rect& rect, const std::function<void(int)>& contents, std::string_view title) {
    // Held for the whole call, so BeginWindow and EndWindow reach the same back-end even if
    // `contents` sets another.
    GuiBackend& b = Backend();
    b.BeginWindow(id, rect, title, GuiStyle::Current());
    // The window is closed even when its contents throw: an open window would swallow every
    // later item of the pass.
    struct Closer {
        GuiBackend& b;
        ~Closer() { b.EndWindow(); }
    } closer{b};
    if (contents) contents(id);
    return rect;
}

Vector2 Gui::BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view) {
    return Backend().BeginScrollView(rect, scroll, view, GuiStyle::Current());
}

void Gui::EndScrollView() { Backend().EndScrollView(); }

bool Gui::TextField(const Rect& rect, std::string_view name, std::string& text) {
    return Backend().TextField(rect, name, text, GuiStyle::Current());
}

void GuiLayout::Label(std::string_view text) { Gui::Backend().LayoutLabel(text, GuiStyle::Current()); }

bool GuiLayout::Button(std::string_view label) { return Gui::Backend().LayoutButton(label, GuiStyle::Current()); }

Vector2 GuiLayout::BeginScrollView(Vector2 scroll) {
    // The empty rectangles stand for automatic layout; the recorder marks such a view as laid out.
    return Gui::Backend().BeginScrollView(Rect{}, scroll, Rect{}, GuiStyle::Current());
}

void GuiLayout::EndScrollView() { Gui::Backend().EndScrollView(); }

}  // namespace engine
