/*
 * Appends log lines to a small ring of files and moves to the next file once the open one has
 * grown past the size limit. Init has to run first: it builds the path list and picks the current
 * file, and while CurrentFilePath is empty WriteFile drops its line. The stream is opened by the
 * first WriteFile, not by Init, and a file that is empty then gets the device header first. Init,
 * WriteFile, FlushAndCloseLogWriter and Reset take mutex_ because they share the path, index,
 * stream and byte count across threads.
 */
#include "logsystem/file_log.h"

#include <filesystem>
#include <system_error>

#include "engine/core/engine_version.h"
#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "logsystem/log_type.h"
#include "logsystem/system_info.h"

namespace fs = std::filesystem;

namespace LogSystem {
namespace {

const engine::ProcessReset kFileLogReset{&FileLog::Reset};

// A file whose size cannot be read counts as 0 bytes, so GetCurrentFilePath treats it as having
// room.
std::uint64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

void FileLog::Init() {
    std::lock_guard lock(mutex_);
    CreateFile();
    GetCurrentFilePath();
}

void FileLog::CreateFile() {
    logFilePaths.clear();
    for (int i = 0; i < MaxLogFileNum; ++i) {
        const std::string path = GetLogPath(BaseName + std::to_string(i));
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            if (std::FILE* f = std::fopen(path.c_str(), "ab")) std::fclose(f);
        }
        logFilePaths.push_back(path);
    }
}

void FileLog::GetCurrentFilePath() {
    CurrentFileIndex = 0;
    // The strict comparison passes over a file of exactly 1024000 bytes. With sizes 1024300, 500
    // and 0 the loop stops at index 1.
    for (std::size_t i = 0; i < logFilePaths.size(); ++i) {
        if (SizeOf(logFilePaths[i]) < static_cast<std::uint64_t>(MaxLength)) {
            CurrentFileIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    CurrentFilePath = logFilePaths.empty() ? std::string() : logFilePaths[CurrentFileIndex];
}

std::string FileLog::GetNextFilePath() {
    if (logFilePaths.empty()) return {};
    // From index 2 in a ring of three, (2 + 1) % 3 gives 0, the first file again.
    CurrentFileIndex = (CurrentFileIndex + 1) % static_cast<std::int32_t>(logFilePaths.size());
    NextFilePath = logFilePaths[CurrentFileIndex];
    return NextFilePath;
}

std::string FileLog::LogFolder() {
    // Desktop builds keep the logs beside the application's data folder, as "{0}/../{1}".
    const std::string folder = engine::Paths::AppDataFolder() + "/../" + "Log";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string FileLog::GetLogPath(std::string_view logName) { return LogFolder() + "/" + std::string(logName); }

std::string FileLog::OutputSystemInfo() {
    const SystemInfo info = SystemInfo::Read();
    std::string text = "logger Start, time: " + DateTimeText() + ", version: " + engine::kEngineVersion + ".\n";
    text += info.operatingSystem;
    text += " deviceModel\xEF\xBC\x9A" + info.deviceModel;
    text += " processorType\xEF\xBC\x9A" + info.processorType;
    text += " " + std::to_string(info.processorCount);
    text += " memorySize:" + std::to_string(info.systemMemoryMB);
    text += " Graphics: " + info.graphics.deviceName;
    text += " vendor: " + info.graphics.vendor;
    text += " memorySize: " + std::to_string(info.graphics.memoryMB);
    text += " " + info.graphics.version;
    return text;
}

// Append mode keeps what the file already holds, so size_ has to start from its length on disk.
bool FileLog::OpenWriter(const std::string& path) {
    opensw_ = std::fopen(path.c_str(), "ab");
    if (!opensw_) return false;
    size_ = SizeOf(path);
    return true;
}

void FileLog::CloseWriter() {
    if (opensw_) std::fclose(opensw_);
    opensw_ = nullptr;
    size_ = 0;
}

bool FileLog::Put(std::string_view text) {
    // The ring's lock is held: the stream's own lock is not needed.
    if (fwrite_unlocked(text.data(), 1, text.size(), opensw_) != text.size()) return false;
    if (fputc_unlocked('\n', opensw_) == EOF) return false;
    // Flushing after each line hands it to the system at once, so a crash does not lose lines
    // waiting in the stream's buffer.
    if (fflush_unlocked(opensw_) != 0) return false;
    size_ += text.size() + 1;
    return true;
}

void FileLog::WriteFile(std::string_view fileContext) {
    std::lock_guard lock(mutex_);
    if (CurrentFilePath.empty()) return;
    if (!opensw_) {
        if (!OpenWriter(CurrentFilePath)) return;
        if (size_ == 0 && !Put(OutputSystemInfo())) return;
    }
    // Tested before the write, so a line is not split between files: at 1023990 bytes a 200-byte
    // line still goes in, size_ becomes 1024191 with the line end, and the next call moves on.
    if (size_ > static_cast<std::uint64_t>(MaxLength)) {
        CloseWriter();
        const std::string next = GetNextFilePath();
        if (next.empty()) return;
        std::error_code ec;
        // OpenWriter appends, so without this removal the new lines would follow the file's old
        // contents.
        fs::remove(next, ec);
        if (!OpenWriter(next)) return;
        CurrentFilePath = next;
        if (!Put(OutputSystemInfo())) return;
    }
    // Lines that did not come through the engine log (the logger's own) are masked here.
    if (engine::Log::HasSecrets()) {
        Put(engine::Log::Redact(fileContext));
    } else {
        Put(fileContext);
    }
}

void FileLog::FlushAndCloseLogWriter() {
    std::lock_guard lock(mutex_);
    if (opensw_) std::fflush(opensw_);
    CloseWriter();
    // Closed means closed even when no line was written yet: later lines are dropped until
    // Init runs again.
    CurrentFilePath.clear();
}

void FileLog::Reset() {
    std::lock_guard lock(mutex_);
    CloseWriter();
    logFilePaths.clear();
    CurrentFilePath.clear();
    CurrentFileIndex = 0;
    NextFilePath.clear();
}

}  // namespace LogSystem
