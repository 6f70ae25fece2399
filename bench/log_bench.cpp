// The file log's cost per line: LogDebug.Print (format, write, flush each line, the ring's
// rotation) against a plain fwrite + fflush loop writing lines of the same form and length to
// a file in the same folder.
#include "support/ratio_reporter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/paths/paths.h"
#include "logsystem/file_log.h"
#include "logsystem/log_debug.h"

namespace {

namespace fs = std::filesystem;

const std::string kMessage = "NetMgr: message 1203 received, 48 bytes, handled in 0.2 ms";
// What the logger writes for kMessage: "[LOG_NORMAL][yyyy-mm-dd hh:mm:ss]" and the message.
const std::string kLine = "[LOG_NORMAL][2026-12-26 07:45:17]" + kMessage;

struct Folder {
    fs::path root = fs::temp_directory_path() / ("torvane-log-bench-" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(root);
        fs::create_directories(root / "app");
        engine::Paths::SetAppDataFolder((root / "app").string());
        engine::Paths::SetWritableDataFolder((root / "data").string());
    }
    ~Folder() { fs::remove_all(root); }
};

void LogDebugPrint(benchmark::State& state) {
    Folder folder;
    auto engine = std::make_unique<engine::Engine>();
    LogSystem::LogDebug::Init();
    for (auto _ : state) LogSystem::LogDebug::Print(kMessage);
    LogSystem::FileLog::FlushAndCloseLogWriter();
    state.SetItemsProcessed(state.iterations());
}

void PlainWriteFlush(benchmark::State& state) {
    Folder folder;
    fs::create_directories(folder.root / "Log");
    std::FILE* f = std::fopen((folder.root / "Log" / "plain").string().c_str(), "ab");
    const std::string line = kLine + "\n";
    for (auto _ : state) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fflush(f);
    }
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(LogDebugPrint)->Unit(benchmark::kNanosecond)->MinTime(1.0);
BENCHMARK(PlainWriteFlush)->Unit(benchmark::kNanosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndCompare(
        argc, argv,
        {{"file log: LogDebug.Print vs fwrite + fflush per line", "LogDebugPrint", {"PlainWriteFlush"}, 1.3}});
}
