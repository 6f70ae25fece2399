#pragma once
// UIControl: the bridge between a run and its UI, one per process (UIControl.This, made on
// first read). The UI stores the distance tracker, the radish counter and the radish target
// here before the runner scene's components are created; the run controller tells the UI of
// the run's end and of a new run through the three notifications.

#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

class RoleDistance;
class RadishControl;

class UIControl {
public:
    static UIControl* This();
    // Drops the instance (process reset).
    static void Reset();

    engine::Ref<engine::Transform> mRadishNode;
    RoleDistance* GetDistance() const;
    void SetDistance(RoleDistance* d);
    RadishControl* GetRadish() const;
    void SetRadish(RadishControl* r);

    // Notifications from the run controller. A listener that throws is logged and the others
    // still hear it.
    void reliveRabbit();
    void renewGame();
    void setDieNumber(int die);
    engine::ListenerId OnReliveRabbit(std::function<void()> fn);
    engine::ListenerId OnRenewGame(std::function<void()> fn);
    engine::ListenerId OnDieNumber(std::function<void(int)> fn);
    void RemoveListener(engine::ListenerId id);

    int DieNumber() const { return dieNumber_; }

private:
    engine::Ref<RoleDistance> mDistance_;
    engine::Ref<RadishControl> mRadish_;
    engine::Event<> relive_, renew_;
    engine::Event<int> die_;
    int dieNumber_ = 0;
};
