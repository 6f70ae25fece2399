#pragma once
// The part of the crash reporter that runs while the process dies. Everything the report
// needs is copied into fixed buffers ahead of time (the header with ids, the client log lines,
// the crash folder), so the writer itself uses only async-signal-safe calls: open, write,
// close, time, getpid, backtrace (warmed up at install), sigaction and raise.
// Internal to engine/crash; CrashReporter is the public face.

#include <exception>
#include <string>

namespace engine::crash_writer {

// Snapshots taken while the process is healthy. Callers serialise SetHeader and AddLogLine.
void SetHeader(const std::string& text);
void AddLogLine(const std::string& line);
void ClearLog();
bool SetFolder(const std::string& folder);  // false when the path does not fit

void InstallSignalHandlers();
void InstallTerminateHandler(std::terminate_handler handler);
// Puts back the handlers that were there before the install.
void Uninstall();
bool Installed();

// Writes <folder>/crash_<unix time>_<pid>.txt with the snapshots, the reason and a backtrace.
void WriteCrashReport(const char* reason);
void RestoreDefault(int signal);

}  // namespace engine::crash_writer
