/*
 * Builds a table of canned methods from JSON text and plays them back when the game calls them.
 * FromJson takes a file whole or not at all: a single bad entry leaves the activity with neither
 * methods nor player. Call and CallString both go through Run, which finds the entry, throws its
 * error or hands its replies to NativeBridge::SendMessage; CallString then adds the result text.
 * Stored texts keep their "${arg}" and are filled in on a copy at each call, so the table does not
 * change once loaded.
 */
#include "engine/native/desktop_activity.h"

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/native/native_bridge.h"
#include "engine/paths/builtin_resources.h"

namespace engine {
namespace {

using Json = nlohmann::json;

std::string ReplaceArg(std::string text, const std::string& arg) {
    static const std::string kArg = "${arg}";
    // The search resumes after the inserted text, so an argument that itself holds "${arg}" is not
    // expanded again and the loop ends. With the argument "ab", "x${arg}y${arg}" first becomes
    // "xaby${arg}", the search goes on from 1 + 2 = 3, and the result is "xabyab".
    for (std::size_t at = text.find(kArg); at != std::string::npos; at = text.find(kArg, at + arg.size()))
        text.replace(at, kArg.size(), arg);
    return text;
}

// The argument goes into the reply's strings, never into its JSON text: an argument holding
// quotes stays one string value.
Json ReplaceArgIn(const Json& value, const std::string& arg) {
    if (value.is_string()) return ReplaceArg(value.get<std::string>(), arg);
    if (value.is_array() || value.is_object()) {
        Json out = value;
        // Iterating a JSON object visits its values, so a "${arg}" written in a key stays as it
        // is.
        for (auto& item : out) item = ReplaceArgIn(item, arg);
        return out;
    }
    return value;
}

// Stops at the first fault with `why` set and false returned (the comma makes false the returned
// value). `out` may be half filled by then, so the caller must drop it.
bool ReadMethod(const std::string& name, const Json& j, const DesktopActivity::Reply& replyTo,
                DesktopActivity::Method& out, std::string& why) {
    if (!j.is_object()) return why = "method \"" + name + "\" is not an object", false;
    if (j.contains("result")) {
        // A null result counts as an absent one: both leave `result` unset, and CallString then
        // answers nullopt.
        if (j["result"].is_string()) out.result = j["result"].get<std::string>();
        else if (!j["result"].is_null()) return why = "\"" + name + "\".result is not a text", false;
    }
    if (j.contains("error")) {
        if (!j["error"].is_string()) return why = "\"" + name + "\".error is not a text", false;
        out.error = j["error"].get<std::string>();
    }
    if (j.contains("replies")) {
        if (!j["replies"].is_array()) return why = "\"" + name + "\".replies is not a list", false;
        for (const Json& r : j["replies"]) {
            // Each reply starts as a copy of the defaults, so object and method can be overridden
            // separately: with the defaults Receiver and OnMessage, a reply giving only "method":
            // "OnPay" goes to OnPay of Receiver.
            DesktopActivity::Reply reply = replyTo;
            if (!r.is_object() || !r.contains("message"))
                return why = "a reply of \"" + name + "\" has no message", false;
            if (r.contains("object")) {
                if (!r["object"].is_string()) return why = "a reply of \"" + name + "\" names no object", false;
                reply.object = r["object"].get<std::string>();
            }
            if (r.contains("method")) {
                if (!r["method"].is_string()) return why = "a reply of \"" + name + "\" names no method", false;
                reply.method = r["method"].get<std::string>();
            }
            if (r.contains("delay")) {
                if (!r["delay"].is_number() || r["delay"].get<double>() < 0)
                    return why = "a reply of \"" + name + "\" has a delay that is not a number of seconds", false;
                reply.delay = r["delay"].get<double>();
            }
            // Tested after the overrides are in, so a name given as an empty text is refused just
            // like a missing one.
            if (reply.object.empty() || reply.method.empty())
                return why = "a reply of \"" + name + "\" has no object and method to go to (nor \"replyTo\")", false;
            // Kept as JSON text; "${arg}" is replaced inside its strings at each call.
            reply.message = r["message"].dump();
            out.replies.push_back(std::move(reply));
        }
    }
    return true;
}

// All the types are checked before anything is read, because nlohmann's value() and get() throw on
// a member of the wrong type. It also means `out` is untouched when this returns false.
bool ReadPlayer(const Json& j, GameCenterPlayer& out, std::string& why) {
    if (!j.is_object()) return why = "\"gameCenter\" is not an object", false;
    for (const char* text : {"userName", "playerId"})
        if (j.contains(text) && !j[text].is_string())
            return why = std::string("\"gameCenter\".") + text + " is not a text", false;
    for (const char* flag : {"underage", "signsIn"})
        if (j.contains(flag) && !j[flag].is_boolean())
            return why = std::string("\"gameCenter\".") + flag + " is not true or false", false;
    if (j.contains("friends")) {
        if (!j["friends"].is_array()) return why = "\"gameCenter\".friends is not a list of texts", false;
        for (const Json& f : j["friends"])
            if (!f.is_string()) return why = "\"gameCenter\".friends is not a list of texts", false;
    }
    // Passing the current value as the fallback keeps the defaults of GameCenterPlayer for members
    // the file leaves out.
    out.userName = j.value("userName", out.userName);
    out.playerId = j.value("playerId", out.playerId);
    out.underage = j.value("underage", out.underage);
    out.signsIn = j.value("signsIn", out.signsIn);
    if (j.contains("friends")) out.friends = j["friends"].get<std::vector<std::string>>();
    return true;
}

}  // namespace

std::shared_ptr<DesktopActivity> DesktopActivity::FromJson(const std::string& text, const std::string& source) {
    auto activity = std::make_shared<DesktopActivity>();
    // With exceptions turned off, bad syntax gives a discarded value, which the first check below
    // turns into an ordinary refusal.
    const Json j = Json::parse(text, nullptr, false);
    std::string why;
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
    } else if (j.contains("methods") && !j["methods"].is_object()) {
        why = "\"methods\" is not an object";
    } else if (j.contains("replyTo") &&
               !(j["replyTo"].is_object() && j["replyTo"].value("object", Json()).is_string() &&
                 j["replyTo"].value("method", Json()).is_string())) {
        why = "\"replyTo\" is not an object with an \"object\" and a \"method\" text";
    } else if (j.contains("methods")) {
        Reply replyTo;
        if (j.contains("replyTo")) {
            // Both are known to be texts by now. An empty one gets this far and is refused in
            // ReadMethod only if a reply depends on it.
            replyTo.object = j["replyTo"]["object"].get<std::string>();
            replyTo.method = j["replyTo"]["method"].get<std::string>();
        }
        // Collected aside and moved in only when every entry was read, so a fault in the last
        // method also drops the ones before it.
        std::map<std::string, Method> methods;
        for (const auto& [name, m] : j["methods"].items()) {
            Method method;
            if (!ReadMethod(name, m, replyTo, method, why)) break;
            methods.emplace(name, std::move(method));
        }
        if (why.empty()) activity->methods_ = std::move(methods);
    }
    // Read even when the file lists no methods, but skipped after an earlier fault. A bad player
    // clears the methods installed just above, which keeps the file all or nothing.
    if (why.empty() && j.is_object() && j.contains("gameCenter")) {
        GameCenterPlayer player;
        if (ReadPlayer(j["gameCenter"], player, why)) activity->gameCenterPlayer_ = std::move(player);
        else activity->methods_.clear();
    }
    if (!why.empty()) Log::Error("desktop native layer " + source + " refused: " + why);
    return activity;
}

std::shared_ptr<DesktopActivity> DesktopActivity::FromBuiltin(const std::string& name) {
    const std::optional<std::string> text = BuiltinResources::LoadText(name);
    if (!text) {
        Log::Info("no " + name + ": the desktop native layer answers nothing");
        return std::make_shared<DesktopActivity>();
    }
    return FromJson(*text, name);
}

// The pointer returned leads into methods_ and is good only while that map is unchanged; it is
// null for a method that is not listed.
const DesktopActivity::Method* DesktopActivity::Run(const std::string& method, const NativeArg& arg) {
    const auto it = methods_.find(method);
    if (it == methods_.end()) {
        Log::Info("desktop native layer: " + method + " does nothing here");
        return nullptr;
    }
    const Method& m = it->second;
    // Comes before the replies, so a failing method sends no messages.
    if (m.error) throw NativeError(method + ": " + *m.error);
    const std::string argText = NativeArgText(arg);
    for (const Reply& r : m.replies) {
        // Parsed afresh for each call, so the replacement works on a copy. For {"platform":
        // "${arg}"} and the integer argument 7 the text sent is {"platform":"7"}: the argument
        // stays a string.
        const Json message = ReplaceArgIn(Json::parse(r.message), argText);
        NativeBridge::SendMessage(r.object, r.method, message.is_string() ? message.get<std::string>() : message.dump(),
                                  r.delay);
    }
    return &m;
}

void DesktopActivity::Call(const std::string& method, const NativeArg& arg) { Run(method, arg); }

std::optional<std::string> DesktopActivity::CallString(const std::string& method, const NativeArg& arg) {
    const Method* m = Run(method, arg);
    // An unlisted method and one without a result both end here; the replies of the latter are
    // already queued.
    if (!m || !m->result) return std::nullopt;
    return ReplaceArg(*m->result, NativeArgText(arg));
}

}  // namespace engine
