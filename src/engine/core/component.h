#pragma once
// Component: the unit of behaviour on a scene object. The engine calls its hooks in a fixed
// order; see engine.h for the frame order and the lifecycle rules.
//
// Lifecycle, per component:
//   Awake      once, when the component first is on an active object (at once when added to an
//              active object; else at the object's first activation)
//   OnEnable   after Awake and whenever it becomes enabled on an active object
//   Start      once, before its first Update (or FixedUpdate), if it is still enabled then
//   OnDisable  whenever it stops being enabled-and-active (and before OnDestroy)
//   OnDestroy  once, when destroyed, if Awake ran
// The per-frame hooks (Update, LateUpdate, FixedUpdate, OnGUI) are called only while the
// component is enabled on an active object. A type that does not override one of them is
// never called for it again after the first call; an override must not call the base.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider2D;
struct Collision2D;
struct AnimationEvent;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject* Owner() const { return owner_; }
    Transform* GetTransform() const;
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return live_; }

    template <typename T>
    T* GetComponent() const;

    // Routines (coroutines) run on this component. They stop when the object is deactivated
    // or destroyed; disabling only the component leaves them running.
    RoutineHandle StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(std::string_view name);
    void StopAllRoutines();

    // Timers on game time. Run until cancelled or the component is destroyed.
    void Invoke(std::string name, float delay, std::function<void()> fn);
    void InvokeRepeating(std::string name, float firstDelay, float interval, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // A text message by method name (the native bridge, animation events). Returns whether
    // this component handled the method.
    virtual bool HandleMessage(std::string_view method, std::string_view argument);
    // An animation event calling `method`; by default the method gets the event's text
    // argument through HandleMessage. Returns whether this component handled it.
    virtual bool HandleAnimationEvent(std::string_view method, const AnimationEvent& event);

    // Hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnGUI();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter2D(const Collision2D& collision);
    virtual void OnCollisionStay2D(const Collision2D& collision);
    virtual void OnCollisionExit2D(const Collision2D& collision);
    virtual void OnTriggerEnter2D(Collider2D* other);
    virtual void OnTriggerStay2D(Collider2D* other);
    virtual void OnTriggerExit2D(Collider2D* other);

    // The contact hooks, as bits: the physics world asks whether a component still wants one,
    // so it neither makes the collision nor calls anyone for a hook nobody overrides.
    enum ContactHook : unsigned char {
        kCollisionEnter = 1,
        kCollisionStay = 2,
        kCollisionExit = 4,
        kTriggerEnter = 8,
        kTriggerStay = 16,
        kTriggerExit = 32,
    };
    bool WantsContactHook(ContactHook hook) const { return (absentContactHooks_ & hook) == 0; }

    // Whether the component can be disabled (a Transform cannot).
    virtual bool IsBehaviour() const { return true; }

    // A memo of what the UI's passes know of this component's type (see engine/ui/ui_kind.h),
    // kept on the component so that passes over every component each frame need not look the
    // type up; 0 until worked out.
    unsigned char TypeTag() const { return typeTag_; }
    void SetTypeTag(unsigned char tag) const { typeTag_ = tag; }

private:
    friend class Engine;
    friend class SceneObject;

    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not
    bool startQueued_ = false;
    bool typeHooksMerged_ = false;          // absentHooks_ holds its type's as well
    unsigned char absentHooks_ = 0;         // hooks found not overridden (see Engine::Hook)
    unsigned char absentContactHooks_ = 0;  // ContactHook bits found not overridden
    mutable unsigned char typeTag_ = 0;
    int slots_[4] = {-1, -1, -1, -1};
};

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine {
template <typename T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
}  // namespace engine
