#pragma once
// RecordingActivity: a native layer for tests. It keeps every call (method and argument) in
// order, answers the texts it was told to, fails the methods it was told to, and may send
// messages back through the bridge as the real layer would.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/native/native_activity.h"

namespace engine {

class RecordingActivity : public NativeActivity {
public:
    struct CallRecord {
        std::string method;
        NativeArg arg;
        bool withResult = false;
    };

    void Call(const std::string& method, const NativeArg& arg) override;
    std::optional<std::string> CallString(const std::string& method, const NativeArg& arg) override;

    // What `method` answers (nullopt: a null text; methods not set answer null).
    void Answer(const std::string& method, std::optional<std::string> text) { answers_[method] = std::move(text); }
    // `method` throws NativeError(why) from now on.
    void Fail(const std::string& method, std::string why) { failures_[method] = std::move(why); }
    // After a call of `method`, `message` goes to the method `receiverMethod` of the scene
    // object `receiver`, `delay` seconds later.
    void ReplyWith(const std::string& method, std::string receiver, std::string receiverMethod, std::string message,
                   double delay = 0) {
        replies_[method].push_back({std::move(receiver), std::move(receiverMethod), std::move(message), delay});
    }

    const std::vector<CallRecord>& Calls() const { return calls_; }
    std::vector<std::string> Methods() const;
    // How many times `method` was called.
    int Count(const std::string& method) const;

private:
    struct Reply {
        std::string receiver, receiverMethod, message;
        double delay;
    };
    void Record(const std::string& method, const NativeArg& arg, bool withResult);
    std::vector<CallRecord> calls_;
    std::map<std::string, std::optional<std::string>> answers_;
    std::map<std::string, std::string> failures_;
    std::map<std::string, std::vector<Reply>> replies_;
};

}  // namespace engine
