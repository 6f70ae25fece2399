/*
 * Gathers error text from the engine log into two process-wide lists, one shown in the window and
 * one waiting for the file. Start registers HandleLog, which feeds both lists through Log on
 * whichever thread logs. Update takes the waiting lines and appends them to the file, while OnGUI
 * draws the window from copies of the lists. Until Start has run, the static flags keep Update and
 * OnGUI idle.
 */
#include "logsystem/out_log.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/color.h"
#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_style.h"
#include "engine/paths/paths.h"
#include "engine/render/screen.h"
#include "logsystem/log_manager.h"

namespace LogSystem {
namespace {

const engine::ProcessReset kReset{&OutLog::Reset};

bool Running() {
    const engine::Engine* e = engine::Engine::Current();
    return e && !e->ShuttingDown();
}

// Draws with `color` and `size`, then puts the style back.
struct StyleScope {
    // The style is saved before the body changes it; a size of 0 leaves the font size as it is.
    StyleScope(engine::Color color, int size) : saved(engine::GuiStyle::Current()) {
        engine::GuiStyle::Current().color = color;
        if (size > 0) engine::GuiStyle::Current().labelFontSize = size;
    }
    ~StyleScope() { engine::GuiStyle::Current() = saved; }
    engine::GuiStyle saved;
};

}  // namespace

void OutLog::Reset() {
    std::lock_guard lock(mutex_);
    isNotPrintAndRecord = true;
    isCanWriteFile = false;
    mLines.clear();
    mWriteTxt.clear();
}

// {"a", "b"} becomes "a, b". Without a running engine the line is dropped. Otherwise it is copied
// into the window's list first and only then moved into the file's list.
void OutLog::Log(const std::vector<std::string>& objects) {
    std::string line;
    for (std::size_t i = 0; i < objects.size(); ++i) line += (i ? ", " : "") + objects[i];
    if (!Running()) return;
    std::lock_guard lock(mutex_);
    // At 21 lines the oldest goes before the new one is added. The file's list has no such cap.
    if (mLines.size() > kMaxLines - 1) mLines.erase(mLines.begin());
    mLines.push_back(line);
    mWriteTxt.push_back(std::move(line));
}

std::vector<std::string> OutLog::Lines() {
    std::lock_guard lock(mutex_);
    return mLines;
}

std::vector<std::string> OutLog::WaitingLines() {
    std::lock_guard lock(mutex_);
    return mWriteTxt;
}

// Lines still waiting for the file stay and are written by the next Update.
void OutLog::Clean() {
    std::lock_guard lock(mutex_);
    mLines.clear();
}

// Text and stack trace are separate entries, so one error uses two of the window's 21 lines.
void OutLog::HandleLog(const std::string& text, const std::string& stackTrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    Log(text);
    Log(stackTrace);
}

// The divisions are whole-number ones: 1920 x 1080 gives x 96, y 135, width 1728 and height 108 *
// 8.2 = 885.6.
void OutLog::Awake() {
    const int w = engine::Screen::Width(), h = engine::Screen::Height();
    windowRect = {static_cast<float>(w / 20), static_cast<float>(h / 8), static_cast<float>((w / 10) * 9),
                  static_cast<float>(h / 10) * 8.2f};
}

void OutLog::Start() {
    isNotPrintAndRecord = false;
    outpath = engine::Paths::WritableDataFolder() + "/outLog.txt";
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing.
    std::filesystem::remove(outpath, ec);
    isCanWriteFile = true;
    if (!listener_) listener_ = engine::Log::AddListener(&OutLog::HandleLog);
}

void OutLog::OnDestroy() {
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void OutLog::Update() {
    if (isNotPrintAndRecord || !isCanWriteFile) return;
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock lets the file be written without it, so logging threads do not
        // wait for the disk.
        waiting.swap(mWriteTxt);
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        std::ofstream out(outpath, std::ios::app | std::ios::binary);
        out << waiting[i] << '\n';
        out.close();
        // Checked after close, because buffered text may fail only when flushed. If the second of
        // three lines fails, the second and third go back ahead of newer lines, and the first is
        // not written twice.
        if (!out) {
            // Keep what was not written for the next frame, in order.
            std::lock_guard lock(mutex_);
            mWriteTxt.insert(mWriteTxt.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(i), waiting.end());
            throw std::runtime_error("OutLog: cannot append to " + outpath);
        }
    }
}

void OutLog::OnGUI() {
    if (isNotPrintAndRecord) return;
    const float w = static_cast<float>(engine::Screen::Width());
    const bool empty = Lines().empty();
    {
        StyleScope style(empty ? engine::GuiStyle::Current().color : engine::Color{1, 0, 0, 1}, 0);
        const bool pressed = empty ? engine::Gui::Button({w - 110, 0, 110, 40}, "错误窗口")
                                   : engine::Gui::Button({w - 130, 0, 130, 40}, "错误窗口发现错误了");
        if (pressed) WindowSwitch = true;
    }
    if (WindowSwitch) DrawWindow();
}

void OutLog::DrawWindow() {
    windowRect = engine::Gui::Window(
        0, windowRect,
        [this](int) {
            {
                StyleScope style(engine::Color::White(), 17);
                scroll_ = engine::GuiLayout::BeginScrollView(scroll_);
                if (state) {
                    engine::GuiLayout::Label("Error");
                    for (const std::string& line : Lines()) engine::GuiLayout::Label(line);
                } else {
                    engine::GuiLayout::Label("Log");
                    // Kept in a variable because each Lines() call returns a new copy, and rbegin
                    // and rend must come from the same vector.
                    const std::vector<std::string> lines = LogManager::Instance().Lines();
                    for (auto it = lines.rbegin(); it != lines.rend(); ++it) engine::GuiLayout::Label(*it);
                }
                engine::GuiLayout::EndScrollView();
            }
            if (engine::GuiLayout::Button("Clean")) Clean();
            if (engine::GuiLayout::Button("ShowLog")) state = !state;
            if (engine::GuiLayout::Button("Close")) WindowSwitch = false;
        },
        "错误窗口");
}

}  // namespace LogSystem
