/*
 * Builds a snapshot of the machine from Linux system calls, /proc and /sys. Graphics details
 * cannot be read that way here, so SetGraphics stores them beforehand under a mutex and Read
 * copies them in.
 */
#include "logsystem/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/process_reset.h"

namespace LogSystem {
namespace {

std::mutex gMutex;
GraphicsInfo gGraphics;

// A file that cannot be opened gives an empty string, which Read turns into "unknown".
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            // Skips the spaces after the colon: "model name : X" gives "X".
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown";
}

const engine::ProcessReset kGraphicsReset{[] {
    std::lock_guard lock(gMutex);
    gGraphics = GraphicsInfo{};
}};

}  // namespace

SystemInfo SystemInfo::Read() {
    SystemInfo info;
    utsname un{};
    if (uname(&un) == 0) {
        info.operatingSystem = std::string(un.sysname) + " " + un.release;
    }
    info.deviceModel = FirstLine("/sys/class/dmi/id/product_name");
    if (info.deviceModel.empty()) info.deviceModel = "unknown";
    info.processorType = CpuModel();
    info.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        // Widened before multiplying: 4194304 pages of 4096 bytes give 16384 MB.
        info.systemMemoryMB = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    }
    // Locked only for the shared graphics data, after the slower file reads.
    std::lock_guard lock(gMutex);
    info.graphics = gGraphics;
    return info;
}

void SystemInfo::SetGraphics(GraphicsInfo info) {
    std::lock_guard lock(gMutex);
    gGraphics = std::move(info);
}

}  // namespace LogSystem
