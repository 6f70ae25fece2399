#pragma once
// The engine log. Every message goes to the message event (text, stack trace, type) while the
// log is switched on and the type passes the filter; headless runs echo it to stdout.

#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace engine {

// Ordered by severity for the filter: a message passes when its type <= the filter type.
// Exceptions always pass.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Log {
public:
    using MessageEvent = Event<const std::string& /*text*/, const std::string& /*stackTrace*/, LogType>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(std::string_view text);
    static void Assert(bool condition, std::string_view text);
    static void Write(LogType type, std::string_view text);

    // The message event: raised for every message that passes, on the thread that logged it.
    // Safe to add and remove from any thread.
    static ListenerId AddListener(MessageEvent::Handler handler);
    static void RemoveListener(ListenerId id);

    // Texts that must never reach the log (deployment keys): every occurrence in a message is
    // written as "***", in the message event, the echo and the file log alike. Texts under 4
    // characters are not taken (they would blank ordinary words).
    static void AddSecret(std::string_view secret);
    static std::string Redact(std::string_view text);
    static bool HasSecrets();

    static void SetEnabled(bool on);
    static bool Enabled();
    static void SetFilter(LogType filter);
    static LogType Filter();
    static void SetStdoutEcho(bool on);
    static bool StdoutEcho();

    // Back to the start state: on, filter Log, no echo, no listeners, no secrets.
    static void Reset();
};

}  // namespace engine
