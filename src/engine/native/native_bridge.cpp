/*
 * Queues messages under one mutex and hands them to scene objects during the engine's input phase.
 * SendMessage appends to the queue and, if the current engine has no hook yet, posts Attach to the
 * main thread; Attach installs Deliver as the hook. Deliver stamps new messages with a due time,
 * moves the due ones to a list of its own and sends them after letting go of the lock.
 */
#include "engine/native/native_bridge.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/process_reset.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace engine {
namespace {

struct Pending {
    std::string object, method, message;
    double delay = 0;  // seconds from the frame that first sees it
    double due = -1;   // real time, once seen by a frame
    std::uint64_t order = 0;
};

struct BridgeState {
    std::mutex mutex;
    std::shared_ptr<NativeActivity> activity;
    std::vector<Pending> pending;
    // Reset leaves this running: the numbers only have to grow, to order messages with equal due
    // times.
    std::uint64_t sent = 0;
    Engine* engine = nullptr;
    ListenerId hook = 0;
};

BridgeState& Bridge() {
    static BridgeState state;
    return state;
}

void Deliver() {
    BridgeState& s = Bridge();
    const double now = Engine::Get().RealTime();
    // A receiver may send or count messages itself, which would deadlock if the mutex were still
    // held, so the due ones are moved here and delivered unlocked.
    std::vector<Pending> due;
    {
        std::lock_guard lock(s.mutex);
        // The delay counts from the first frame that sees the message: 0.5 seen at time 10.0 is
        // due at 10.5, and a delay of 0 is due in this same pass.
        for (Pending& p : s.pending)
            if (p.due < 0) p.due = now + p.delay;
        for (auto it = s.pending.begin(); it != s.pending.end();) {
            // The small slack accepts a due time that rounding has put just above `now`.
            if (it->due <= now + 1e-9) {
                due.push_back(std::move(*it));
                it = s.pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // One long frame can make several delays run out together; a message due at 10.2 then goes
    // before one due at 10.5, even if it was sent later.
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (const Pending& p : due) {
        // Looked up for each message, as the handler of an earlier one may have created or removed
        // the object.
        SceneObject* target = SceneObject::Find(p.object);
        if (!target) {
            Log::Warning("native message for \"" + p.object + "\"." + p.method + " dropped: no such object");
            continue;
        }
        if (!target->SendMessage(p.method, p.message))
            Log::Warning("native message for \"" + p.object + "\"." + p.method + " dropped: nobody has the method");
    }
}

// The input phase of the engine running now delivers; a new engine is hooked afresh.
void Attach() {
    BridgeState& s = Bridge();
    Engine* current = Engine::Current();
    if (!current) return;
    std::lock_guard lock(s.mutex);
    // Several sends may each have posted Attach before the first one ran; the comparison lets only
    // one of them add the hook, so Deliver runs once a frame.
    if (current != s.engine) {
        s.engine = current;
        s.hook = current->AddPhaseHook(Phase::Input, Deliver);
    }
}

}  // namespace

std::string NativeArgText(const NativeArg& arg) {
    if (const auto* text = std::get_if<std::string>(&arg)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&arg)) return std::to_string(*number);
    return "";
}

std::shared_ptr<NativeActivity> NativeBridge::CurrentActivity() {
    std::lock_guard lock(Bridge().mutex);
    return Bridge().activity;
}

void NativeBridge::SetCurrentActivity(std::shared_ptr<NativeActivity> activity) {
    std::lock_guard lock(Bridge().mutex);
    Bridge().activity = std::move(activity);
}

void NativeBridge::SendMessage(std::string objectName, std::string method, std::string message, double delaySeconds) {
    BridgeState& s = Bridge();
    Engine* current = Engine::Current();
    bool attached = false;
    {
        std::lock_guard lock(s.mutex);
        // A negative delay counts as 0, and -1 marks the message as not yet seen by a frame.
        s.pending.push_back(
            {std::move(objectName), std::move(method), std::move(message), std::max(0.0, delaySeconds), -1, ++s.sent});
        // Without an engine the message just waits in the queue; a later send made while an engine
        // is running gets the hook in place for both.
        attached = s.engine == current;
    }
    // Hooking the engine is main-thread work, done at the start of the next frame, before the
    // input phase that delivers.
    if (current && !attached) MainThreadQueue::Shared().Post(Attach);
}

std::size_t NativeBridge::PendingMessages() {
    std::lock_guard lock(Bridge().mutex);
    return Bridge().pending.size();
}

void NativeBridge::Reset() {
    BridgeState& s = Bridge();
    std::lock_guard lock(s.mutex);
    // The stored pointer is followed only if that engine is still the current one; otherwise it is
    // merely compared and forgotten.
    if (s.engine && s.engine == Engine::Current()) s.engine->RemovePhaseHook(Phase::Input, s.hook);
    s.engine = nullptr;
    s.activity.reset();
    s.pending.clear();
}

}  // namespace engine

namespace {
const engine::ProcessReset kNativeBridgeReset{&engine::NativeBridge::Reset};
}  // namespace
