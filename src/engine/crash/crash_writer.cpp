/*
 * Writes the crash report from memory that was filled while the process was healthy. SetHeader,
 * AddLogLine and SetFolder copy into static buffers; the first two publish with a release store
 * that WriteReport reads with acquire, so the dying thread needs no lock for them. A fatal signal
 * enters through OnFatalSignal, an uncaught exception through WriteCrashReport, and both meet in
 * WriteOnce, which lets one thread write. Without a prior SetFolder the report goes to stderr.
 */
#include "engine/crash/crash_writer.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/crash/crash_reporter.h"

namespace engine::crash_writer {
namespace {

constexpr std::size_t kHeaderMax = 4096;
constexpr std::size_t kLineMax = 512;
constexpr std::size_t kLines = CrashReporter::kClientLogLines;
constexpr std::size_t kFolderMax = 4096;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Two header buffers: the handler reads the published one while the next is being filled.
struct Header {
    char text[kHeaderMax];
    std::size_t length;
};
Header gHeaders[2];
std::atomic<int> gCurrentHeader{0};

char gLines[kLines][kLineMax];
std::size_t gLineLengths[kLines];
// Lines added since the last ClearLog, not lines held; line i sits in slot i % 200.
std::atomic<std::uint64_t> gLineCount{0};

// Not NUL-terminated; gFolderLength says how much is valid, and 0 means no folder is set.
char gFolder[kFolderMax];
std::size_t gFolderLength = 0;

std::atomic<bool> gInstalled{false};
struct sigaction gPrevious[kSignalCount];
std::terminate_handler gPreviousTerminate = nullptr;
std::atomic<bool> gCrashing{false};
std::atomic<bool> gReportDone{false};

alignas(16) char gAltStack[64 * 1024];

// write may take only part of the data or be interrupted by a signal, hence the loop. Other errors
// end it silently, since a dying process has nowhere to report them.
void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

// Formats into a caller buffer; no allocation, no locale.
std::size_t FormatUnsigned(char* out, std::uint64_t value, unsigned base) {
    // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', then '1', and
    // so "1a". A 64-bit value needs at most 20 digits in base 10 and 16 in base 16. No NUL is
    // added.
    char digits[32];
    std::size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

void WriteUnsigned(int fd, std::uint64_t value, unsigned base = 10) {
    char buffer[32];
    WriteAll(fd, buffer, FormatUnsigned(buffer, value, base));
}

const char* SignalText(int signal) {
    switch (signal) {
        case SIGSEGV: return "signal SIGSEGV (segmentation fault)";
        case SIGABRT: return "signal SIGABRT (abort)";
        case SIGFPE: return "signal SIGFPE (arithmetic error)";
        case SIGILL: return "signal SIGILL (illegal instruction)";
        case SIGBUS: return "signal SIGBUS (bus error)";
        default: return "fatal signal";
    }
}

void WriteReport(const char* reason, const void* address) {
    const std::uint64_t now = static_cast<std::uint64_t>(time(nullptr));
    const std::uint64_t pid = static_cast<std::uint64_t>(getpid());

    // The 64 spare bytes cover "/crash_" (7), two numbers of at most 20 digits, '_' and ".txt"
    // with its NUL (5): 53 in all.
    char path[kFolderMax + 64];
    std::size_t n = 0;
    std::memcpy(path, gFolder, gFolderLength);
    n += gFolderLength;
    std::memcpy(path + n, "/crash_", 7);
    n += 7;
    n += FormatUnsigned(path + n, now, 10);
    path[n++] = '_';
    n += FormatUnsigned(path + n, pid, 10);
    std::memcpy(path + n, ".txt", 5);  // with the terminating NUL

    int fd = gFolderLength > 0 ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    const bool toFile = fd >= 0;
    if (!toFile) {
        WriteText(STDERR_FILENO, "Crash report could not be written to a file; it follows here.\n");
        fd = STDERR_FILENO;
    }
    WriteText(fd, "Torvane crash report\n");
    const Header& header = gHeaders[gCurrentHeader.load(std::memory_order_acquire)];
    WriteAll(fd, header.text, header.length);
    WriteText(fd, "pid: ");
    WriteUnsigned(fd, pid);
    WriteText(fd, "\ntime: ");
    WriteUnsigned(fd, now);
    WriteText(fd, "\nreason: ");
    WriteText(fd, reason);
    if (address) {
        WriteText(fd, "\naddress: 0x");
        WriteUnsigned(fd, reinterpret_cast<std::uintptr_t>(address), 16);
    }
    WriteText(fd, "\n--- client log ---\n");
    const std::uint64_t count = gLineCount.load(std::memory_order_acquire);
    // With 250 lines added, i runs from 50 to 249, which visits slots 50 to 199 and then 0 to 49:
    // oldest first.
    for (std::uint64_t i = count > kLines ? count - kLines : 0; i < count; ++i) {
        const std::size_t slot = static_cast<std::size_t>(i % kLines);
        WriteAll(fd, gLines[slot], gLineLengths[slot]);
        WriteText(fd, "\n");
    }
    WriteText(fd, "--- backtrace ---\n");
    void* frames[64];
    const int depth = backtrace(frames, 64);
    // Writes straight to the descriptor; backtrace_symbols would allocate its result with malloc,
    // which can hang if the crash happened inside the allocator.
    backtrace_symbols_fd(frames, depth, fd);
    WriteText(fd, "--- end ---\n");
    if (toFile) {
        close(fd);
        WriteText(STDERR_FILENO, "Crash report written to ");
        WriteText(STDERR_FILENO, path);
        WriteText(STDERR_FILENO, "\n");
    }
}

// Only the first crashing thread writes; another one waits for it a little, then dies too.
void WriteOnce(const char* reason, const void* address) {
    if (!gCrashing.exchange(true)) {
        WriteReport(reason, address);
        gReportDone = true;
        return;
    }
    // At most 200 waits of 10 ms, about 2 seconds, so a writer that hangs cannot hold this thread
    // for good. A different fatal signal raised inside WriteReport itself also ends up here.
    for (int i = 0; i < 200 && !gReportDone.load(); ++i) {
        const timespec tenMs{0, 10 * 1000 * 1000};
        nanosleep(&tenMs, nullptr);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
    // A positive si_code means the kernel raised the fault and si_addr is set; a signal sent by
    // kill or raise carries no fault address.
    WriteOnce(SignalText(signal), fault && info && info->si_code > 0 ? info->si_addr : nullptr);
    // Die of the same signal, so the parent, the shell and core dumps see the real cause.
    RestoreDefault(signal);
    // The signal is blocked while its own handler runs, so it stays pending and takes effect with
    // the default action when this function returns.
    raise(signal);
}

}  // namespace

void SetHeader(const std::string& text) {
    // The unpublished buffer is filled completely before the index moves to it. Text beyond 4096
    // bytes is cut.
    const int next = 1 - gCurrentHeader.load(std::memory_order_relaxed);
    Header& h = gHeaders[next];
    h.length = std::min(text.size(), kHeaderMax);
    std::memcpy(h.text, text.data(), h.length);
    gCurrentHeader.store(next, std::memory_order_release);
}

void AddLogLine(const std::string& line) {
    const std::uint64_t index = gLineCount.load(std::memory_order_relaxed);
    const std::size_t slot = static_cast<std::size_t>(index % kLines);
    gLineLengths[slot] = std::min(line.size(), kLineMax);
    std::memcpy(gLines[slot], line.data(), gLineLengths[slot]);
    gLineCount.store(index + 1, std::memory_order_release);
}

// Only the count goes back; the old bytes stay but are no longer reached, and the next line takes
// slot 0.
void ClearLog() { gLineCount.store(0, std::memory_order_release); }

bool SetFolder(const std::string& folder) {
    if (folder.size() >= kFolderMax) return false;
    std::memcpy(gFolder, folder.data(), folder.size());
    gFolderLength = folder.size();
    return true;
}

void InstallSignalHandlers() {
    // backtrace loads its unwinder on first use, which is not safe inside a handler.
    void* warm[2];
    backtrace(warm, 2);

    // A stack overflow needs a stack of its own to report on. Keep one that is already there.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t ours{};
        ours.ss_sp = gAltStack;
        ours.ss_size = sizeof(gAltStack);
        sigaltstack(&ours, nullptr);
    }
    // A second call stops here. Going on would store OnFatalSignal in gPrevious as the handler to
    // put back.
    if (gInstalled.exchange(true)) return;
    // Cleared so that a reinstall after Uninstall can write a report again.
    gCrashing = false;
    gReportDone = false;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action {};
        action.sa_sigaction = &OnFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}

void InstallTerminateHandler(std::terminate_handler handler) {
    std::terminate_handler previous = std::set_terminate(handler);
    // On a repeated install the previous handler is our own, and the original one already kept
    // must survive for Uninstall.
    if (previous != handler) gPreviousTerminate = previous;
}

void Uninstall() {
    if (gInstalled.exchange(false)) {
        for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
        std::set_terminate(gPreviousTerminate);
        gPreviousTerminate = nullptr;
    }
    gFolderLength = 0;
}

bool Installed() { return gInstalled; }

void WriteCrashReport(const char* reason) { WriteOnce(reason, nullptr); }

void RestoreDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace engine::crash_writer
