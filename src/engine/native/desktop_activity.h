#pragma once
// DesktopActivity: the phone's native layer played on the desktop, from a JSON file in the
// content (the built-in resource "Config/nativeSdk"):
//
//   {
//     "replyTo": { "object": "Receiver", "method": "OnMessage" },
//     "methods": {
//       "Start":   { "replies": [ { "delay": 0.5, "message": { "event": "started" } } ] },
//       "Login":   { "replies": [ { "message": { "event": "loggedIn", "platform": "${arg}" } } ] },
//       "getPackageName": { "result": "com.torvane.demo" },
//       "Pay":     { "error": "payment is not available on the desktop" }
//     }
//   }
//
// A method listed with "result" answers that text to calls with a result (null when absent);
// "replies" are messages the native side sends back after the call, each "delay" seconds later
// (default 0) to the method "method" of the scene object "object" (by default those of
// "replyTo"), "message" being a JSON value sent as its compact text (a string is sent as it
// stands). The text "${arg}" in a reply's strings (or in "result") stands for the call's
// argument. A method with "error" fails with that text. A method not listed does nothing and
// answers null, as the desktop has no SDK to do it: the call is written to the debug log.
//
// "gameCenter" sets up the local player of the game-center stand-in (game_center.h):
//   "gameCenter": { "userName": "Rabbit", "playerId": "G:1", "underage": false,
//                   "friends": ["Fox"], "signsIn": true }
// each member optional, the stand-in's defaults otherwise; the client hands it to GameCenter.
//
// A file that is not valid is refused with a logged error and the layer answers nothing.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/native/game_center.h"
#include "engine/native/native_activity.h"

namespace engine {

class DesktopActivity : public NativeActivity {
public:
    struct Reply {
        std::string object;
        std::string method;
        std::string message;  // "${arg}" not replaced yet
        double delay = 0;
    };
    struct Method {
        std::optional<std::string> result;
        std::optional<std::string> error;
        std::vector<Reply> replies;
    };

    DesktopActivity() = default;
    // From JSON text; `source` names it in error lines. Invalid text: a logged error, no methods.
    static std::shared_ptr<DesktopActivity> FromJson(const std::string& text, const std::string& source);
    // From the built-in resource `name`; a missing resource gives a layer with no methods.
    static std::shared_ptr<DesktopActivity> FromBuiltin(const std::string& name = "Config/nativeSdk");

    void Call(const std::string& method, const NativeArg& arg) override;
    std::optional<std::string> CallString(const std::string& method, const NativeArg& arg) override;

    const std::map<std::string, Method>& Methods() const { return methods_; }
    // The game-center player the file sets up, if it does.
    const std::optional<GameCenterPlayer>& LocalGameCenterPlayer() const { return gameCenterPlayer_; }

private:
    const Method* Run(const std::string& method, const NativeArg& arg);
    std::map<std::string, Method> methods_;
    std::optional<GameCenterPlayer> gameCenterPlayer_;
};

}  // namespace engine
