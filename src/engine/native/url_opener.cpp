/*
 * Checks an address and passes it to the first taker that applies: the recording list, the
 * installed handler, or the desktop's browser through xdg-open. One mutex guards the recording,
 * the handler and the flag, and it is released before a handler or a process is started.
 */
#include "engine/native/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"

extern char** environ;

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    UrlOpener::Handler handler;
    bool recording = false;
    std::vector<std::string> recorded;
};

State& S() {
    static State state;
    return state;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

std::string FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH traditionally means the current directory; it is passed over
        // here.
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool OpenInBrowser(const std::string& url) {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const std::string opener = display ? FindInPath("xdg-open") : "";
    if (opener.empty()) {
        Log::Info("no browser to open " + url + (display ? " (xdg-open is not installed)" : " (no display)"));
        return false;
    }
    // The address is one argument of its own: no shell ever reads it.
    std::string program = opener;
    // argv needs writable characters, hence the copies; they must live until posix_spawn returns.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Error("cannot start xdg-open for " + url);
        return false;
    }
    // Reap it without holding up the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means that xdg-open was started, not that a page was shown.
    return true;
}

}  // namespace

bool UrlOpener::IsWebAddress(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    // Refuses spaces, control characters and DEL anywhere in the address; bytes above 0x7f pass.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool UrlOpener::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Error("not opened, not a web address: \"" + url + "\"");
        return false;
    }
    Handler handler;
    {
        std::lock_guard lock(S().mutex);
        // Recording wins over a handler: the address is noted, nothing is opened, and the caller
        // is told it worked.
        if (S().recording) {
            S().recorded.push_back(url);
            return true;
        }
        // Copied out so that it runs without the lock; a handler that calls SetHandler or OpenURL
        // would otherwise deadlock.
        handler = S().handler;
    }
    if (handler) {
        handler(url);
        return true;
    }
    return OpenInBrowser(url);
}

void UrlOpener::SetHandler(Handler handler) {
    std::lock_guard lock(S().mutex);
    S().handler = std::move(handler);
}

void UrlOpener::StartRecording() {
    std::lock_guard lock(S().mutex);
    S().recording = true;
}

std::vector<std::string> UrlOpener::Recorded() {
    std::lock_guard lock(S().mutex);
    return S().recorded;
}

// Clears all three under one lock, so no other thread sees a half-reset state.
void UrlOpener::Reset() {
    std::lock_guard lock(S().mutex);
    S().handler = nullptr;
    S().recording = false;
    S().recorded.clear();
}

}  // namespace engine

namespace {
const engine::ProcessReset kUrlOpenerReset{&engine::UrlOpener::Reset};
}  // namespace
