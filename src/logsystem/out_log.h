#pragma once
// OutLog: the last errors and exceptions of the engine log in a small on-screen window, and
// appended to "outLog.txt" in the writable data folder (emptied when the component starts, so
// the file holds the errors of this run).
//
// A button at the top right opens the window ("错误窗口"; red, "错误窗口发现错误了", once there are
// lines). The window shows the error lines (at most 21, the oldest dropped) or LogManager's lines,
// newest first, with Clean, ShowLog and Close below. The lists are process-wide; the engine log
// may be written from any thread, so they are kept under a lock.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/log/log.h"

namespace LogSystem {

class OutLog : public engine::Component {
public:
    static constexpr std::size_t kMaxLines = 21;

    static inline bool isNotPrintAndRecord = true;
    static inline bool isCanWriteFile = false;

    std::string outpath;
    bool WindowSwitch = false;
    engine::Rect windowRect;
    bool state = true;

    // The objects' texts joined by ", ", as one line of the window and of the file.
    static void Log(const std::vector<std::string>& objects);
    static void Log(std::string_view text) { Log(std::vector<std::string>{std::string(text)}); }
    static std::vector<std::string> Lines();
    static std::vector<std::string> WaitingLines();
    static void Clean();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    static void HandleLog(const std::string& text, const std::string& stackTrace, engine::LogType type);
    // Back to the start state (a new process).
    static void Reset();

private:
    void DrawWindow();

    engine::ListenerId listener_ = 0;
    engine::Vector2 scroll_{};

    static inline std::mutex mutex_;
    static inline std::vector<std::string> mLines;
    static inline std::vector<std::string> mWriteTxt;
};

}  // namespace LogSystem
