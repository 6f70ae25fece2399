/*
 * Sends log messages to the standard streams and to listeners. The entry points lead to Write,
 * which drops what is switched off or filtered out, masks known secrets in the text, adds a call
 * stack for severe types and then, under one lock, echoes the message and raises the event. The
 * switches are atomics, so they are read without that lock; the secrets have a mutex of their own.
 */
#include "engine/log/log.h"

#include "engine/core/process_reset.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::atomic<bool> gEnabled{true};
std::atomic<LogType> gFilter{LogType::Log};
std::atomic<bool> gEcho{false};
std::recursive_mutex gMutex;  // listeners may log from inside a listener

// The secrets, longest first (so a secret holding another is masked whole).
std::mutex gSecretMutex;
std::vector<std::string> gSecrets;
// Lets Redact skip the mutex while no secret is known.
std::atomic<bool> gHasSecrets{false};
// A very short secret would mask ordinary text: a single letter would vanish from every word.
constexpr std::size_t kMinSecret = 4;

Log::MessageEvent& Listeners() {
    static Log::MessageEvent event;
    return event;
}

std::string CaptureStack() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    std::string out;
    if (symbols) {
        // Skip this function, Write and the Log entry point.
        for (int i = 3; i < n; ++i) {
            out += symbols[i];
            out += '\n';
        }
        // backtrace_symbols returns one allocated block that holds the strings too, so a single
        // free is enough, and the strings must not be freed singly.
        free(symbols);
    }
    return out;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    // Reached only by a number cast to LogType that matches no enumerator.
    return "Log";
}

void Log::Info(std::string_view text) { Write(LogType::Log, text); }
void Log::Warning(std::string_view text) { Write(LogType::Warning, text); }
void Log::Error(std::string_view text) { Write(LogType::Error, text); }
void Log::Exception(std::string_view text) { Write(LogType::Exception, text); }
void Log::Assert(bool condition, std::string_view text) {
    if (!condition) Write(LogType::Assert, text);
}

void Log::Write(LogType type, std::string_view text) {
    if (!gEnabled.load(std::memory_order_relaxed)) return;
    // Types compare by number, and one above the filter's is dropped; exceptions pass whatever the
    // filter is.
    if (type != LogType::Exception && static_cast<int>(type) > static_cast<int>(gFilter.load())) return;
    // Redact has released the secrets' mutex before gMutex is taken. Reset takes gMutex first and
    // then the other, so holding both here in the opposite order could deadlock.
    const std::string message = Redact(text);
    const bool severe = type == LogType::Error || type == LogType::Exception || type == LogType::Assert;
    const std::string stack = severe ? CaptureStack() : std::string();
    std::lock_guard lock(gMutex);
    if (gEcho.load(std::memory_order_relaxed)) {
        FILE* out = type == LogType::Log ? stdout : stderr;
        if (type == LogType::Log) {
            std::fprintf(out, "%s\n", message.c_str());
        } else {
            std::fprintf(out, "[%s] %s\n", LogTypeName(type), message.c_str());
        }
        std::fflush(out);
    }
    // Listeners run with the lock held, so other threads' messages wait their turn, while a
    // listener that logs enters again on the same thread.
    Listeners().Raise(message, stack, type);
}

void Log::AddSecret(std::string_view secret) {
    if (secret.size() < kMinSecret) return;
    std::lock_guard lock(gSecretMutex);
    if (std::find(gSecrets.begin(), gSecrets.end(), secret) != gSecrets.end()) return;
    gSecrets.emplace_back(secret);
    // With "abcd" and "abcdef" known, the longer goes first and "abcdef" becomes "***"; the other
    // order would leave "***ef".
    std::stable_sort(gSecrets.begin(), gSecrets.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    gHasSecrets = true;
}

bool Log::HasSecrets() { return gHasSecrets.load(std::memory_order_relaxed); }

std::string Log::Redact(std::string_view text) {
    std::string out(text);
    if (!gHasSecrets.load(std::memory_order_relaxed)) return out;
    std::lock_guard lock(gSecretMutex);
    for (const std::string& secret : gSecrets) {
        // The search goes on behind the three characters of the mask, so it does not look at its
        // own output again.
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3)) {
            out.replace(at, secret.size(), "***");
        }
    }
    return out;
}

ListenerId Log::AddListener(MessageEvent::Handler handler) {
    std::lock_guard lock(gMutex);
    return Listeners().Add(std::move(handler));
}

void Log::RemoveListener(ListenerId id) {
    std::lock_guard lock(gMutex);
    Listeners().Remove(id);
}

void Log::SetEnabled(bool on) { gEnabled = on; }
bool Log::Enabled() { return gEnabled; }
void Log::SetFilter(LogType filter) { gFilter = filter; }
LogType Log::Filter() { return gFilter; }
void Log::SetStdoutEcho(bool on) { gEcho = on; }
bool Log::StdoutEcho() { return gEcho; }

void Log::Reset() {
    // Takes gMutex before the secrets' mutex, the same order as a listener that calls AddSecret
    // from inside Write.
    std::lock_guard lock(gMutex);
    gEnabled = true;
    gFilter = LogType::Log;
    gEcho = false;
    Listeners().Clear();
    std::lock_guard secretLock(gSecretMutex);
    gSecrets.clear();
    gHasSecrets = false;
}

}  // namespace engine

namespace {
const engine::ProcessReset kLogReset{&engine::Log::Reset};
}  // namespace
