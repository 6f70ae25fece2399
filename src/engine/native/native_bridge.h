#pragma once
// NativeBridge: the door between the game and the phone's native code.
//
// Game -> native: the current activity (null while there is none) and its methods by name.
// Native -> game: a text message for a method of a scene object named by the native side
// ("Receiver", "OnMessage", "{...}"). Native code may send from any thread; the messages are
// delivered on the main thread at the start of a frame (the input phase), in the order sent,
// each once its delay has passed on the engine's real-time clock. Delivery finds the active
// object by name and hands the text to every component that has the method
// (SceneObject::SendMessage); a message for an object that is not there, or that nobody
// handles, is logged as a warning and dropped.

#include <memory>
#include <string>

#include "engine/native/native_activity.h"

namespace engine {

class NativeBridge {
public:
    // The current activity, or null when the platform has none.
    static std::shared_ptr<NativeActivity> CurrentActivity();
    static void SetCurrentActivity(std::shared_ptr<NativeActivity> activity);

    // Sends `message` to `method` of the scene object `objectName`, `delaySeconds` from now.
    static void SendMessage(std::string objectName, std::string method, std::string message, double delaySeconds = 0);
    // Messages sent but not delivered yet.
    static std::size_t PendingMessages();

    // No activity, nothing pending (a new engine, a new test).
    static void Reset();
};

}  // namespace engine
