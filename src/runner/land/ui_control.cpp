/*
 * Holds the one process-wide link between run and UI, and forwards the run's notifications to
 * registered listeners. Each listener is wrapped on registration, so a standard exception is
 * logged under the notification's name and does not reach the event.
 */
#include "runner/land/ui_control.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"

namespace {
std::unique_ptr<UIControl>& Slot() {
    static std::unique_ptr<UIControl> instance;
    return instance;
}
// Hands Reset to the process reset during static initialisation, before any instance has to exist.
const engine::ProcessReset kReset{&UIControl::Reset};

template <typename... A>
std::function<void(A...)> Guarded(std::function<void(A...)> fn, const char* what) {
    // The name is kept as a bare pointer, so callers must pass text that outlives the listener,
    // such as a literal.
    return [fn = std::move(fn), what](A... a) {
        try {
            fn(a...);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("UIControl.") + what + " listener failed: " + e.what());
        }
    };
}
}  // namespace

UIControl* UIControl::This() {
    if (!Slot()) Slot() = std::make_unique<UIControl>();
    return Slot().get();
}

// Listeners go with the instance and pointers from This become invalid; the next This call makes
// an empty one.
void UIControl::Reset() { Slot().reset(); }

RoleDistance* UIControl::GetDistance() const { return mDistance_.Get(); }
void UIControl::SetDistance(RoleDistance* d) { mDistance_ = d; }
RadishControl* UIControl::GetRadish() const { return mRadish_.Get(); }
void UIControl::SetRadish(RadishControl* r) { mRadish_ = r; }

void UIControl::reliveRabbit() { relive_.Raise(); }
void UIControl::renewGame() { renew_.Raise(); }
void UIControl::setDieNumber(int die) {
    // Stored before raising, so a listener that calls DieNumber already sees the new number.
    dieNumber_ = die;
    die_.Raise(die);
}

engine::ListenerId UIControl::OnReliveRabbit(std::function<void()> fn) {
    return relive_.Add(Guarded<>(std::move(fn), "reliveRabbit"));
}
engine::ListenerId UIControl::OnRenewGame(std::function<void()> fn) {
    return renew_.Add(Guarded<>(std::move(fn), "renewGame"));
}
engine::ListenerId UIControl::OnDieNumber(std::function<void(int)> fn) {
    return die_.Add(Guarded<int>(std::move(fn), "setDieNumber"));
}
void UIControl::RemoveListener(engine::ListenerId id) {
    relive_.Remove(id);
    renew_.Remove(id);
    die_.Remove(id);
}
