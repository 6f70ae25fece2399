#pragma once
// ShowDebugInPhone: an on-screen log viewer for testers. It collects the engine log while
// enabled (errors and exceptions, warnings and plain messages in three lists; asserts are left
// out) and draws a "log" button at the top right ("报错" once an error came). The button opens a
// toolbar: the network-log switch, clear, stack traces, and the three lists, each in a scroll
// view in its colour. The lists grow until cleared; the engine log may be written from any
// thread, so they are kept under a lock.

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/vector.h"
#include "engine/log/log.h"

namespace LogSystem {

class LogData {
public:
    std::string output;
    std::string stack;

    static LogData Init(std::string o, std::string s) { return LogData{std::move(o), std::move(s)}; }
    // The message as a label, and the stack trace as a second one when showStack.
    void Show(bool showStack) const;
};

class ShowDebugInPhone : public engine::Component {
public:
    bool OpenLog = true;
    int TextSize = 22;
    bool open = false;
    bool showNet = false, showStack = false, showLog = false, showError = false, showWarning = false;
    float HeightRate = 0.04f;

    std::vector<LogData> LogDatas() const;
    std::vector<LogData> ErrorDatas() const;
    std::vector<LogData> WarningDatas() const;
    void Clear();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnGUI() override;

private:
    void OnLog(const std::string& text, const std::string& stack, engine::LogType type);
    void DrawToolbar(float width, float height);
    void DrawList(const std::vector<LogData>& list, engine::Vector2& scroll, engine::Color color, float y,
                  float height);

    mutable std::mutex mutex_;
    std::vector<LogData> logDatas_, errorDatas_, warningDatas_;
    engine::ListenerId listener_ = 0;
    engine::Vector2 logScroll_{}, errorScroll_{}, warningScroll_{};
};

}  // namespace LogSystem
