/*
 * Turns engine log messages of enough severity into entries of reports.txt and prepares what a
 * crash report will say. Init subscribes Report to the engine log; Report filters by level, counts
 * repeats, builds the entry under the state lock and appends it under a separate file lock. Ids,
 * scene and client log lines live in one State, and each change to them is also copied to
 * crash_writer, which reads only its own buffers while the process dies. InstallHandler connects
 * the fatal paths: signals go to crash_writer directly, uncaught exceptions through OnTerminate.
 */
#include "engine/crash/crash_reporter.h"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "engine/core/process_reset.h"
#include "engine/crash/crash_writer.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"

namespace engine {
namespace {

constexpr int kMinLevel = static_cast<int>(CrashLevel::Log);
constexpr int kMaxLevel = static_cast<int>(CrashLevel::Exception);

// What the report file remembers of recent reports: a message that comes back is written once
// in full and then only as a short repeat line at counts 2, 4, 8, ...
struct Recent {
    // Level, message and stack joined, so the same text from another call path counts as a
    // separate report.
    std::string key;
    std::uint64_t count = 0;
};
// A key pushed out by 32 newer ones is forgotten; when it comes back it starts at 1 and is written
// in full again.
constexpr std::size_t kRecentKept = 32;

struct State {
    std::mutex mutex;
    std::deque<Recent> recent;  // newest first
    bool initialised = false;
    std::string appId;
    std::string userId;
    int scene = 0;
    // Atomic, so Report can turn away a message below the level without taking the mutex.
    std::atomic<int> reportLevel{CrashReporter::kDefaultReportLevel};
    std::deque<std::string> clientLog;
    std::optional<ListenerId> listener;
};

State& S() {
    static State state;
    return state;
}

// Guards against reporting our own failure to report.
thread_local bool tReporting = false;

// Plain log messages count as info (2), so report levels 0, 1 and 2 let the same engine messages
// through. Assert (4) ranks below Error (5), and at the default level of 6 only exceptions pass.
int LevelOf(LogType type) {
    switch (type) {
        case LogType::Error: return static_cast<int>(CrashLevel::Error);
        case LogType::Exception: return static_cast<int>(CrashLevel::Exception);
        case LogType::Assert: return static_cast<int>(CrashLevel::Assert);
        case LogType::Warning: return static_cast<int>(CrashLevel::Warning);
        case LogType::Log: return static_cast<int>(CrashLevel::Info);
    }
    return static_cast<int>(CrashLevel::Info);
}

// Only decides whether Init warns. The unsigned char parameter matters: isxdigit is undefined for
// the negative values a plain char can hold.
bool ValidAppId(const std::string& id) {
    return id.size() == 10 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Keeps the signal-time snapshot in step with the state. Called with the state lock held.
void PublishLocked(const State& s) {
    // The text has to end in a newline, since the crash writer puts its "pid: " line straight
    // after it.
    crash_writer::SetHeader("app id: " + s.appId + "\nuser id: " + s.userId + "\nscene: " + std::to_string(s.scene) +
                            "\n");
}

std::string ClientLogText(const std::deque<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + '\n';
    return out;
}

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, while 6 & 5 is 4.
bool PowerOfTwo(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Counts this report among the recent ones; the count it has reached (1 for a new one).
std::uint64_t CountRepeat(std::deque<Recent>& recent, const std::string& key) {
    // A known key moves to the front with its count, so the list stays ordered by last use and the
    // one dropped at the back is the one not seen for longest.
    auto it = std::find_if(recent.begin(), recent.end(), [&](const Recent& r) { return r.key == key; });
    Recent entry = it != recent.end() ? std::move(*it) : Recent{key, 0};
    if (it != recent.end()) recent.erase(it);
    ++entry.count;
    const std::uint64_t count = entry.count;
    recent.push_front(std::move(entry));
    if (recent.size() > kRecentKept) recent.pop_back();
    return count;
}

// Keeps the report file within its cap: once it grows past it, only the newest whole entries
// that fill half of it are kept, so the rewrite happens once per half cap of reports.
void TrimReports(const std::string& file, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size <= CrashReporter::kReportFileMax) return;
    std::string text;
    if (!ReadWholeFile(file, text, &error)) return;
    // For a file of 1,100,000 bytes the search starts at 1,100,000 - 524,288 = 575,712. The
    // pattern has a space after the signs, so the bare "====" that closes an entry does not match;
    // the + 1 keeps the newline out of the kept part. With no entry start beyond that point the
    // file ends up empty.
    const std::size_t keepFrom = text.size() - CrashReporter::kReportFileMax / 2;
    std::size_t start = text.find("\n==== ", keepFrom);
    start = start == std::string::npos ? text.size() : start + 1;
    // Written beside the original and renamed over it, so a failure on the way leaves the
    // untrimmed file in place.
    const std::string temp = file + ".trim";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
        out.flush();
        if (!out) {
            error = "CrashReporter: cannot trim the report file '" + file + "'";
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) error = "CrashReporter: cannot trim the report file '" + file + "': " + ec.message();
}

void Report(const std::string& text, const std::string& stack, LogType type) {
    const int level = LevelOf(type);
    State& s = S();
    if (tReporting || level < s.reportLevel.load()) return;
    tReporting = true;

    const std::string key = std::to_string(level) + '\n' + text + '\n' + stack;
    const std::string folder = CrashReporter::ReportFolder();
    const std::string file = folder + "/reports.txt";
    std::string error;
    {
        static std::mutex fileMutex;
        // Taken before the state lock and held through the write, so a full entry reaches the file
        // ahead of its repeat lines. The state lock is released before the disk work, which keeps
        // the setters and CrashReporter::Log from waiting on it.
        std::lock_guard fileLock(fileMutex);
        std::string entry;
        {
            std::lock_guard lock(s.mutex);
            const std::uint64_t count = CountRepeat(s.recent, key);
            const std::string head = std::to_string(std::time(nullptr)) + " pid " + std::to_string(getpid());
            if (count == 1) {
                entry = "==== report " + head + "\n" + "level: " + CrashLevelName(level) + " (" +
                        std::to_string(level) + ")\n" + "app id: " + s.appId + "\nuser id: " + s.userId +
                        "\nscene: " + std::to_string(s.scene) + "\n" + "message: " + text + "\n" + "stack trace:\n" +
                        stack + (stack.empty() || stack.back() == '\n' ? "" : "\n") + "client log:\n" +
                        ClientLogText(s.clientLog) + "====\n";
                // One entry may take a quarter of the file at most: a huge message must not
                // push every other report out.
                if (entry.size() > CrashReporter::kReportFileMax / 4) {
                    // The client log stands last in the entry, so it is cut first. The limit is
                    // 262,144 bytes, with the closing lines added on top.
                    entry.resize(CrashReporter::kReportFileMax / 4);
                    entry += "\n(cut)\n====\n";
                }
            } else if (PowerOfTwo(count)) {
                entry =
                    "==== repeat " + head + ": seen " + std::to_string(count) + " times: " + text.substr(0, 200) + "\n";
            }
        }
        // Still empty at counts such as 3, 5, 6 and 7; those leave the file untouched.
        if (!entry.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << entry;
            out.flush();
            if (!out) error = "CrashReporter: cannot append a report to '" + file + "'";
            out.close();
            if (error.empty()) TrimReports(file, error);
        }
    }
    // Logged with both locks released and tReporting still set: should the message come back to
    // Report on this thread, the guard stops it from trying the failing file again.
    if (!error.empty()) Log::Error(error);
    tReporting = false;
}

// __cxa_demangle returns a malloc'd buffer that the caller must free, or null on failure, in which
// case the mangled name is used.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

// Uncaught exceptions: name what was thrown, then die by SIGABRT without a second report.
[[noreturn]] void OnTerminate() {
    std::string reason = "std::terminate called without an active exception";
    // Rethrowing gives access to the exception object; typeid on the reference then names its
    // dynamic type, not std::exception.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = "uncaught exception " + TypeName(typeid(e)) + ": " + e.what();
        } catch (...) {
            reason = "uncaught exception of a type not derived from std::exception";
        }
    }
    crash_writer::WriteCrashReport(reason.c_str());
    // abort raises SIGABRT; with the default action back, that ends the process without entering
    // the signal handler.
    crash_writer::RestoreDefault(SIGABRT);
    std::abort();
}

}  // namespace

const char* CrashLevelName(int level) {
    switch (level) {
        case 0: return "log";
        case 1: return "debug";
        case 2: return "info";
        case 3: return "warning";
        case 4: return "assert";
        case 5: return "error";
        case 6: return "exception";
        default: return "unknown";
    }
}

void CrashReporter::Init(std::string appId) {
    State& s = S();
    const bool valid = ValidAppId(appId);
    const std::string shown = appId;
    bool subscribe = false;
    {
        std::lock_guard lock(s.mutex);
        s.appId = std::move(appId);
        s.initialised = true;
        // Decided under the lock, so of two Init calls at once only one subscribes; a later Init
        // just replaces the app id.
        subscribe = !s.listener;
        if (subscribe) s.listener = 0;  // claimed; the real id follows below
        PublishLocked(s);
    }
    if (subscribe) {
        // Added outside our lock: the engine log calls listeners under its own lock.
        const ListenerId id = engine::Log::AddListener(
            [](const std::string& text, const std::string& stack, LogType type) { Report(text, stack, type); });
        std::lock_guard lock(s.mutex);
        s.listener = id;
    }
    if (!valid) {
        engine::Log::Warning("CrashReporter: app id '" + shown + "' is not 10 hex digits; reports carry it as given");
    }
}

bool CrashReporter::IsInitialised() {
    std::lock_guard lock(S().mutex);
    return S().initialised;
}

std::string CrashReporter::AppId() {
    std::lock_guard lock(S().mutex);
    return S().appId;
}

void CrashReporter::InstallHandler() {
    const std::string folder = ReportFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) engine::Log::Error("CrashReporter: cannot create the crash folder '" + folder + "': " + ec.message());
    // The folder has to be in the writer's buffer before a handler can fire. A folder that could
    // not be created does not stop the install: the writer falls back to stderr when the file will
    // not open.
    if (!crash_writer::SetFolder(folder)) {
        engine::Log::Error("CrashReporter: crash folder path too long: '" + folder + "'");
        return;
    }
    if (!IsInitialised()) engine::Log::Warning("CrashReporter: handler installed before Init; reports have no app id");
    crash_writer::InstallSignalHandlers();
    crash_writer::InstallTerminateHandler(&OnTerminate);
}

bool CrashReporter::HandlerInstalled() { return crash_writer::Installed(); }

void CrashReporter::SetReportLevel(int level) {
    const int clamped = std::clamp(level, kMinLevel, kMaxLevel);
    S().reportLevel = clamped;
    if (clamped != level) {
        engine::Log::Warning("CrashReporter: report level " + std::to_string(level) + " is outside " +
                             std::to_string(kMinLevel) + ".." + std::to_string(kMaxLevel) + "; using " +
                             std::to_string(clamped));
    }
}

int CrashReporter::ReportLevel() { return S().reportLevel; }

void CrashReporter::Log(int level, std::string_view text) {
    const int clamped = std::clamp(level, kMinLevel, kMaxLevel);
    std::string line = std::string("[") + CrashLevelName(clamped) + "] ";
    line += text;
    {
        State& s = S();
        // One lock covers both copies, so they hold the same lines in the same order (the writer's
        // cut at 512 bytes), and AddLogLine gets the serialised calls it needs.
        std::lock_guard lock(s.mutex);
        crash_writer::AddLogLine(line);
        s.clientLog.push_back(std::move(line));
        if (s.clientLog.size() > kClientLogLines) s.clientLog.pop_front();
    }
    // Warned about only after the lock is released: the warning can come back to Report, which
    // takes the same non-recursive mutex.
    if (clamped != level) {
        engine::Log::Warning("CrashReporter: log level " + std::to_string(level) + " is outside " +
                             std::to_string(kMinLevel) + ".." + std::to_string(kMaxLevel) + "; kept as " +
                             CrashLevelName(clamped));
    }
}

std::vector<std::string> CrashReporter::ClientLog() {
    std::lock_guard lock(S().mutex);
    return {S().clientLog.begin(), S().clientLog.end()};
}

void CrashReporter::SetUserId(std::string userId) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.userId = std::move(userId);
    PublishLocked(s);
}

std::string CrashReporter::UserId() {
    std::lock_guard lock(S().mutex);
    return S().userId;
}

void CrashReporter::SetSceneNumber(int scene) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.scene = scene;
    PublishLocked(s);
}

int CrashReporter::SceneNumber() {
    std::lock_guard lock(S().mutex);
    return S().scene;
}

std::string CrashReporter::ReportFolder() { return Paths::WritableDataFolder() + "/crash"; }
std::string CrashReporter::ReportFilePath() { return ReportFolder() + "/reports.txt"; }

void CrashReporter::Reset() {
    crash_writer::Uninstall();
    State& s = S();
    std::optional<ListenerId> listener;
    {
        std::lock_guard lock(s.mutex);
        listener = s.listener;
        s.listener.reset();
        s.initialised = false;
        s.appId.clear();
        s.userId.clear();
        s.scene = 0;
        s.reportLevel = kDefaultReportLevel;
        s.clientLog.clear();
        s.recent.clear();
        crash_writer::ClearLog();
        PublishLocked(s);
    }
    // Removed outside the state lock, as in Init: the log holds its own lock while it calls
    // Report, and Report then takes ours.
    if (listener) engine::Log::RemoveListener(*listener);
}

}  // namespace engine

namespace {
const engine::ProcessReset kCrashReporterReset{&engine::CrashReporter::Reset};
}  // namespace
