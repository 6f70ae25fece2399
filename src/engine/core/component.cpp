/*
 * Forwards a component's routines, timers and enabled state to the engine, which does the actual
 * work with the component passed as the owner. The default hooks are more than empty bodies: when
 * one runs, it records that the type has no override, so the call can be left out afterwards.
 */
#include "engine/core/component.h"

#include "engine/anim/animation_event.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace engine {

Component::~Component() { MarkDead(); }

Transform* Component::GetTransform() const { return owner_ ? owner_->GetTransform() : nullptr; }

// The shared empty string gives the returned reference something lasting to point at when there is
// no owner.
const std::string& Component::Name() const {
    static const std::string none;
    return owner_ ? owner_->Name() : none;
}

// The flag changes before the engine is told, so the engine sees the new state. Setting the same
// value again raises nothing, and without an engine only the flag changes.
void Component::SetEnabled(bool enabled) {
    if (!IsBehaviour() || enabled_ == enabled) return;
    enabled_ = enabled;
    if (Engine* e = Engine::Current()) e->OnComponentEnabledChanged(this);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
    return Engine::Get().StartRoutine(this, std::move(routine), std::move(name));
}
void Component::StopRoutine(RoutineHandle handle) { Engine::Get().StopRoutine(handle); }
// The last argument says whether the name counts: true stops the routines of that name, false
// stops all of this component's.
void Component::StopRoutines(std::string_view name) { Engine::Get().StopRoutines(this, name, true); }
void Component::StopAllRoutines() { Engine::Get().StopRoutines(this, {}, false); }

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
    // The interval of -1 marks a timer that does not repeat.
    Engine::Get().AddTimer(this, std::move(name), delay, -1.f, std::move(fn));
}
void Component::InvokeRepeating(std::string name, float firstDelay, float interval, std::function<void()> fn) {
    Engine::Get().AddTimer(this, std::move(name), firstDelay, interval, std::move(fn));
}
void Component::CancelInvoke(std::string_view name) { Engine::Get().CancelTimers(this, name, true); }
void Component::CancelInvoke() { Engine::Get().CancelTimers(this, {}, false); }
bool Component::IsInvoking(std::string_view name) const { return Engine::Get().HasTimer(this, name); }

bool Component::HandleMessage(std::string_view, std::string_view) { return false; }

// Only the event's text is passed on; a component that needs its other data must override this.
bool Component::HandleAnimationEvent(std::string_view method, const AnimationEvent& event) {
    return HandleMessage(method, event.stringParameter);
}

// The base hooks tell the engine that a type does without them.
void Component::Update() { Engine::Get().DropHook(this, Engine::kUpdate); }
void Component::LateUpdate() { Engine::Get().DropHook(this, Engine::kLateUpdate); }
void Component::FixedUpdate() { Engine::Get().DropHook(this, Engine::kFixedUpdate); }
void Component::OnGUI() { Engine::Get().DropHook(this, Engine::kGui); }
// Contact hooks are noted on the component itself, one bit each. After the default exit (4) and
// trigger enter (8) hooks have run, the mask is 12 and WantsContactHook answers false for both. An
// override that called the base would switch itself off in the same way.
void Component::OnCollisionEnter2D(const Collision2D&) { absentContactHooks_ |= kCollisionEnter; }
void Component::OnCollisionStay2D(const Collision2D&) { absentContactHooks_ |= kCollisionStay; }
void Component::OnCollisionExit2D(const Collision2D&) { absentContactHooks_ |= kCollisionExit; }
void Component::OnTriggerEnter2D(Collider2D*) { absentContactHooks_ |= kTriggerEnter; }
void Component::OnTriggerStay2D(Collider2D*) { absentContactHooks_ |= kTriggerStay; }
void Component::OnTriggerExit2D(Collider2D*) { absentContactHooks_ |= kTriggerExit; }

}  // namespace engine
