#pragma once
// RunnerDeathScreen: the run's end screen. When the run controller reports the end of a run it
// shows its panel with the kind of death, the distance and the radishes of the run; its two
// buttons go on from there: "revive" continues the run where it ended (the run controller's
// startSceneRun), "renew" starts a new run (renewGame). The panel goes away as either is
// pressed, and whenever a new run starts.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class RunnerDeathScreen : public engine::Component {
public:
    engine::Ref<engine::SceneObject> panel;  // hidden while a run is on
    engine::Ref<engine::Text> title;         // the kind of death
    engine::Ref<engine::Text> score;         // distance and radishes of the run
    engine::Ref<engine::Button> revive;      // set before creation, or through the setters
    engine::Ref<engine::Button> renew;

    void Awake() override;
    void OnDestroy() override;

    // A panel set later is shown or hidden as the run stands; a button set later is listened to
    // instead of the one before.
    engine::SceneObject* GetPanel() const { return panel.Get(); }
    void SetPanel(engine::SceneObject* object);
    engine::Button* GetRevive() const { return revive.Get(); }
    void SetRevive(engine::Button* button) { Rewire(revive, reviveClick_, button, &RunnerDeathScreen::Revive); }
    engine::Button* GetRenew() const { return renew.Get(); }
    void SetRenew(engine::Button* button) { Rewire(renew, renewClick_, button, &RunnerDeathScreen::Renew); }

    bool Shown() const { return panel && panel->ActiveSelf(); }
    // What the buttons do (also for scripts and headless runs).
    void Revive();
    void Renew();

private:
    void Show(bool shown);
    void Died(int die);
    void Rewire(engine::Ref<engine::Button>& slot, engine::ListenerId& click, engine::Button* button,
                void (RunnerDeathScreen::*action)());

    engine::ListenerId reliveListener_ = 0, dieListener_ = 0, renewListener_ = 0;
    engine::ListenerId reviveClick_ = 0, renewClick_ = 0;
};
