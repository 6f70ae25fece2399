#pragma once
// FileLog: the ring of log files "log_0", "log_1", "log_2" in the log folder. Lines go to the
// current file; once it holds more than MaxLength bytes the next file of the ring is emptied
// and becomes the current one. Every new or emptied file starts with two header lines of
// device information. Writing never fails to its caller: a line that cannot be written is lost.
//
// The engine log's listener writes from whatever thread logged, so writing, closing and
// starting the ring take one lock.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace LogSystem {

class FileLog {
public:
    static constexpr std::int32_t MaxLength = 1024000;
    static constexpr std::int32_t MaxLogFileNum = 3;
    static inline const std::string BaseName = "log_";

    static inline std::vector<std::string> logFilePaths;
    static inline std::string CurrentFilePath;  // empty: the file log is closed, lines are dropped
    static inline std::int32_t CurrentFileIndex = 0;
    static inline std::string NextFilePath;

    // CreateFile, then GetCurrentFilePath.
    static void Init();
    // The ring's files, created empty where missing (a file that cannot be made stays listed).
    static void CreateFile();
    // The first file of the ring below MaxLength becomes the current one; all full: index 0.
    static void GetCurrentFilePath();
    // The file after the current one, round the ring.
    static std::string GetNextFilePath();
    // The log folder (made when missing) joined with "/" and `logName`.
    static std::string GetLogPath(std::string_view logName);
    // The log folder itself: "Log" beside the application's data folder.
    static std::string LogFolder();
    static void WriteFile(std::string_view fileContext);
    // The two header lines (without the last line end).
    static std::string OutputSystemInfo();
    static void FlushAndCloseLogWriter();
    static bool WriterOpen() { return opensw_ != nullptr; }

    // Back to the start state: writer closed, ring forgotten.
    static void Reset();

private:
    static bool OpenWriter(const std::string& path);
    static void CloseWriter();
    static bool Put(std::string_view text);

    static inline std::recursive_mutex mutex_;  // recursive: a header line may log
    static inline std::FILE* opensw_ = nullptr;
    static inline std::uint64_t size_ = 0;  // bytes in the open file
};

}  // namespace LogSystem
