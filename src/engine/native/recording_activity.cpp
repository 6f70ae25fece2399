/*
 * Plays a scripted native layer: Call and CallString both go through Record, which notes the call,
 * throws a set failure or sends the set replies through NativeBridge, and CallString then looks up
 * its answer.
 */
#include "engine/native/recording_activity.h"

#include "engine/native/native_bridge.h"

namespace engine {

void RecordingActivity::Record(const std::string& method, const NativeArg& arg, bool withResult) {
    // Noted before the failure check, so a call that throws still shows in Calls and Count.
    calls_.push_back({method, arg, withResult});
    // Throwing here skips the replies, so a failing method sends nothing back.
    if (const auto f = failures_.find(method); f != failures_.end()) throw NativeError(method + ": " + f->second);
    if (const auto r = replies_.find(method); r != replies_.end())
        for (const Reply& reply : r->second)
            NativeBridge::SendMessage(reply.receiver, reply.receiverMethod, reply.message, reply.delay);
}

void RecordingActivity::Call(const std::string& method, const NativeArg& arg) { Record(method, arg, false); }

std::optional<std::string> RecordingActivity::CallString(const std::string& method, const NativeArg& arg) {
    Record(method, arg, true);
    const auto it = answers_.find(method);
    // A method never set and one set to a null text answer alike.
    return it == answers_.end() ? std::nullopt : it->second;
}

std::vector<std::string> RecordingActivity::Methods() const {
    std::vector<std::string> out;
    for (const CallRecord& c : calls_) out.push_back(c.method);
    return out;
}

int RecordingActivity::Count(const std::string& method) const {
    int n = 0;
    for (const CallRecord& c : calls_) n += c.method == method;
    return n;
}

}  // namespace engine
