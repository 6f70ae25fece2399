/*
 * Sorts engine-log messages into lists by type and draws them on screen. OnEnable registers the
 * listener that leads to OnLog, which may run on another thread; OnGUI runs per GUI pass and draws
 * either the small button or the toolbar with the chosen lists. The show flags, set by the toolbar
 * and partly by OnLog, decide which lists appear.
 */
#include "logsystem/show_debug_in_phone.h"

#include <filesystem>

#include "engine/core/color.h"
#include "engine/core/engine.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "engine/paths/paths.h"
#include "engine/render/screen.h"
#include "lua/lua_mgr.h"

namespace LogSystem {
namespace {

const char* OnOff(bool on) { return on ? "开" : "关"; }

}  // namespace

void LogData::Show(bool showStack) const {
    engine::GuiLayout::Label(output);
    if (showStack) engine::GuiLayout::Label(stack);
}

// Returns a copy so that OnGUI draws without the lock. The mutex is not recursive: a message
// delivered to OnLog on the same thread during drawing would deadlock if the lock were still held.
std::vector<LogData> ShowDebugInPhone::LogDatas() const {
    std::lock_guard lock(mutex_);
    return logDatas_;
}
std::vector<LogData> ShowDebugInPhone::ErrorDatas() const {
    std::lock_guard lock(mutex_);
    return errorDatas_;
}
std::vector<LogData> ShowDebugInPhone::WarningDatas() const {
    std::lock_guard lock(mutex_);
    return warningDatas_;
}

void ShowDebugInPhone::Clear() {
    std::lock_guard lock(mutex_);
    logDatas_.clear();
    errorDatas_.clear();
    warningDatas_.clear();
}

void ShowDebugInPhone::Awake() {
    std::error_code ec;
    // This is the file OutLog appends to; a missing one is ignored through ec.
    std::filesystem::remove(engine::Paths::WritableDataFolder() + "/outLog.txt", ec);
    engine::DontDestroyOnLoad(Owner());
}

void ShowDebugInPhone::OnEnable() {
    if (listener_) return;
    // The lambda holds this, so OnDisable has to remove the listener before the component goes.
    listener_ = engine::Log::AddListener(
        [this](const std::string& text, const std::string& stack, engine::LogType type) { OnLog(text, stack, type); });
}

void ShowDebugInPhone::OnDisable() {
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void ShowDebugInPhone::OnLog(const std::string& text, const std::string& stack, engine::LogType type) {
    // Messages that come while OpenLog is false are dropped, not kept for later.
    if (!OpenLog) return;
    std::lock_guard lock(mutex_);
    switch (type) {
        case engine::LogType::Error:
        case engine::LogType::Exception:
            errorDatas_.push_back(LogData::Init(text, stack));
            // Changes the closed button's text and has the error list already switched on when the
            // toolbar opens.
            showError = true;
            break;
        case engine::LogType::Warning: warningDatas_.push_back(LogData::Init(text, stack)); break;
        case engine::LogType::Log: logDatas_.push_back(LogData::Init(text, stack)); break;
        case engine::LogType::Assert: break;
    }
}

void ShowDebugInPhone::OnGUI() {
    if (!OpenLog) return;
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    if (!open) {
        if (engine::Gui::Button({w - 60, 0, 60, 60}, showError ? "报错" : "log")) {
            open = !open;
            engine::GuiStyle::Current().labelFontSize = TextSize;
        }
        return;
    }
    const float rowHeight = HeightRate * h;
    DrawToolbar(w, rowHeight);
    // The toolbar's Close may just have cleared open, so it is tested again before any list is
    // drawn.
    if (!open) return;
    // The lists shown share the screen below the toolbar, one above the other.
    const int shown = int{showLog} + int{showError} + int{showWarning};
    if (shown == 0) return;
    // With a height of 1080 and a HeightRate of 0.04 the toolbar takes 43.2. Two lists then get
    // 518.4 each and start at 43.2 and 561.6. The test above keeps shown from being 0 here.
    const float listHeight = (h - rowHeight) / static_cast<float>(shown);
    float y = rowHeight;
    if (showLog) {
        DrawList(LogDatas(), logScroll_, engine::Color::White(), y, listHeight);
        y += listHeight;
    }
    if (showError) {
        DrawList(ErrorDatas(), errorScroll_, engine::Color{1, 0, 0, 1}, y, listHeight);
        y += listHeight;
    }
    if (showWarning) DrawList(WarningDatas(), warningScroll_, engine::Color{1, 0.92f, 0.016f, 1}, y, listHeight);
}

void ShowDebugInPhone::DrawToolbar(float width, float height) {
    engine::Gui::Box({0, 0, width, height});
    float x = 0;
    // Each call moves x on by its own width, pressed or not, so the order of the calls is the
    // order on screen. At width 1000 the first button covers 0 to 100 and the second 100 to 240.
    const auto button = [&](float fraction, const std::string& label) {
        const engine::Rect r{x, 0, fraction * width, height};
        x += r.width;
        return engine::Gui::Button(r, label);
    };
    if (button(0.10f, std::string("网络:") + OnOff(showNet))) {
        showNet = !showNet;
        // Instance() is called only once a LuaMgr is known to exist.
        if (!engine::FindObjectsOfType<LuaMgr>().empty()) LuaMgr::Instance()->CallLuaFunc("Net", "SwitchLog");
    }
    if (button(0.14f, "清理")) Clear();
    if (button(0.14f, std::string("堆栈") + OnOff(showStack))) showStack = !showStack;
    if (button(0.16f, std::string("log:") + OnOff(showLog))) showLog = !showLog;
    if (button(0.13f, std::string("error:") + OnOff(showError))) showError = !showError;
    if (button(0.13f, std::string("warning:") + OnOff(showWarning))) {
        showWarning = !showWarning;
        engine::GuiStyle::Current().labelFontSize = 16;
    }
    if (button(0.15f, ">>Close")) {
        open = !open;
        // Clearing showError also turns the button's text back to "log"; the collected entries
        // stay.
        if (!open) showLog = showError = showWarning = false;
    }
}

// scroll is a reference to the list's own member, so each list keeps its position between frames.
void ShowDebugInPhone::DrawList(const std::vector<LogData>& list, engine::Vector2& scroll, engine::Color color, float y,
                                float height) {
    const float w = static_cast<float>(engine::Screen::Width());
    const engine::Rect area{0, y, w, height};
    engine::Gui::Box(area);
    const engine::Color saved = engine::GuiStyle::Current().color;
    engine::GuiStyle::Current().color = color;
    scroll = engine::Gui::BeginScrollView(area, scroll, {0, 0, w - 20, height});
    for (const LogData& d : list) d.Show(showStack);
    engine::Gui::EndScrollView();
    engine::GuiStyle::Current().color = saved;
}

}  // namespace LogSystem
