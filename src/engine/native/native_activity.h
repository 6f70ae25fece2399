#pragma once
// NativeActivity: the phone's current activity object as the game sees it: methods called by
// name with at most one argument (a text or a 32-bit integer), some answering with a text.
// On the desktop it is the DesktopActivity (desktop_activity.h); tests use the
// RecordingActivity (recording_activity.h).
//
// A method the activity does not have, or a failure inside it, throws NativeError. The caller
// has already released what it held when the error reaches it (NativeBridge::Call).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace engine {

// No argument, a text, or a boxed 32-bit integer.
using NativeArg = std::variant<std::monostate, std::string, std::int32_t>;

// The argument as it shows in logs and in the desktop layer's replies ("" for none).
std::string NativeArgText(const NativeArg& arg);

class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeActivity {
public:
    virtual ~NativeActivity() = default;
    // A method without a result.
    virtual void Call(const std::string& method, const NativeArg& arg) = 0;
    // A method with a text result; nullopt stands for a null text.
    virtual std::optional<std::string> CallString(const std::string& method, const NativeArg& arg) = 0;
};

}  // namespace engine
