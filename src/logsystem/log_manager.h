#pragma once
// LogManager: a process-wide list of timed text lines, the "Log" view of OutLog's window.
// showLog appends "<text> Time: <game seconds>" and keeps the newest 100 lines.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace LogSystem {

class LogManager {
public:
    static constexpr std::size_t kMaxLines = 100;

    static LogManager& Instance();

    void showLog(std::string_view str);
    // A copy: lines may be added from any thread.
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> list_;
};

}  // namespace LogSystem
