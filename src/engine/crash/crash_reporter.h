#pragma once
// The crash-reporting client: an application id, the user id and scene number of the moment,
// a client log ring (the last 200 lines), a report level, and handlers that write a report
// file when the process dies of an uncaught exception or a fatal signal.
//
// Once initialised it listens to the engine log: a message whose severity is at or above the
// report level is appended as an entry to <writable data folder>/crash/reports.txt. The same
// message again (a loop that keeps failing) is written as a one-line repeat at counts 2, 4,
// 8, ...; and the file keeps only the newest entries once it passes kReportFileMax, so the
// writable data folder never grows without bound. A fatal
// signal or uncaught exception writes <writable data folder>/crash/crash_<unix time>_<pid>.txt
// and the process then dies as it would have without the handler.
//
// Process-wide; safe to call from any thread. Reset puts everything back for the next test.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Severities, lowest first. The numbers are what scripts pass.
enum class CrashLevel : int { Log = 0, Debug = 1, Info = 2, Warning = 3, Assert = 4, Error = 5, Exception = 6 };

// "log", "debug", ... "exception"; "unknown" outside the range.
const char* CrashLevelName(int level);

class CrashReporter {
public:
    static constexpr std::size_t kClientLogLines = 200;
    static constexpr std::size_t kReportFileMax = 1024 * 1024;
    static constexpr int kDefaultReportLevel = static_cast<int>(CrashLevel::Exception);

    // An application id is 10 hex digits; another one is warned about and used as given.
    static void Init(std::string appId);
    static bool IsInitialised();
    static std::string AppId();

    // Uncaught-exception and fatal-signal (SEGV, ABRT, FPE, ILL, BUS) handlers. The crash
    // folder is fixed at this call. The alternate signal stack covers the calling thread.
    static void InstallHandler();
    static bool HandlerInstalled();

    // Engine log messages of this severity and above are reported. Clamped to the level range.
    static void SetReportLevel(int level);
    static int ReportLevel();

    // A client log line; it goes into every report while it is among the last 200.
    static void Log(int level, std::string_view text);
    // Oldest first, each "[<level name>] <text>".
    static std::vector<std::string> ClientLog();

    static void SetUserId(std::string userId);
    static std::string UserId();
    static void SetSceneNumber(int scene);
    static int SceneNumber();

    // <writable data folder>/crash and the file that collects reported log messages.
    static std::string ReportFolder();
    static std::string ReportFilePath();

    // Not initialised, no handlers, no listener, empty log and ids, scene 0, default level.
    static void Reset();
};

}  // namespace engine
