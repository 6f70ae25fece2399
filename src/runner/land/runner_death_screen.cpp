/*
 * Shows and hides the end panel in answer to UIControl's events and passes the player's choice to
 * the run controller. The death number only fills in the texts; the relive event is what brings
 * the panel up. Awake subscribes and OnDestroy undoes it, because the callbacks hold a bare
 * pointer to this component.
 */
#include "runner/land/runner_death_screen.h"

#include <string>

#include "runner/land/game_play_control.h"
#include "runner/land/radish_control.h"
#include "runner/land/role_distance.h"
#include "runner/land/ui_control.h"

void RunnerDeathScreen::Awake() {
    Show(false);
    UIControl* ui = UIControl::This();
    reliveListener_ = ui->OnReliveRabbit([this] { Show(true); });
    dieListener_ = ui->OnDieNumber([this](int die) { Died(die); });
    renewListener_ = ui->OnRenewGame([this] { Show(false); });
    // Passing the stored button back through its setter attaches the click handler. If a setter
    // has already run, Rewire removes that handler first, so a click is never handled twice.
    SetRevive(revive.Get());
    SetRenew(renew.Get());
}

void RunnerDeathScreen::Rewire(engine::Ref<engine::Button>& slot, engine::ListenerId& click, engine::Button* button,
                               void (RunnerDeathScreen::*action)()) {
    // Must come before slot is overwritten, as the id belongs to the old button's click event.
    if (slot && click) slot->OnClick().Remove(click);
    click = 0;
    slot = button;
    if (button) click = button->OnClick().Add([this, action] { (this->*action)(); });
}

void RunnerDeathScreen::OnDestroy() {
    UIControl* ui = UIControl::This();
    for (engine::ListenerId id : {reliveListener_, dieListener_, renewListener_}) {
        if (id) ui->RemoveListener(id);
    }
    // A null button makes Rewire drop the old click listener and attach nothing.
    SetRevive(nullptr);
    SetRenew(nullptr);
}

void RunnerDeathScreen::SetPanel(engine::SceneObject* object) {
    panel = object;
    const GamePlayControl* game = GamePlayControl::This();
    // The panel shows only if a run controller exists and its mbDie is false.
    Show(game && !game->mbDie);
}

void RunnerDeathScreen::Show(bool shown) {
    if (panel) panel->SetActive(shown);
}

void RunnerDeathScreen::Died(int die) {
    // 2: an obstacle or a trip; 1: the chaser or the water.
    if (title) title->SetText(die == 2 ? "Crashed!" : "Game over!");
    if (!score) return;
    UIControl* ui = UIControl::This();
    std::string text;
    // Either part may be missing. With a label of "120M" and one radish the score reads "120M   1
    // radish"; without a label, just "1 radish".
    if (RoleDistance* distance = ui->GetDistance(); distance && distance->muLabel) text = distance->muLabel->GetText();
    if (RadishControl* radish = ui->GetRadish()) {
        if (!text.empty()) text += "   ";
        const int n = radish->GetRadish();
        text += std::to_string(n) + (n == 1 ? " radish" : " radishes");
    }
    score->SetText(text);
}

void RunnerDeathScreen::Revive() {
    // Hidden first, so the panel goes away even when there is no run controller.
    Show(false);
    if (GamePlayControl* game = GamePlayControl::This()) game->startSceneRun();
}

void RunnerDeathScreen::Renew() {
    Show(false);
    if (GamePlayControl* game = GamePlayControl::This()) game->renewGame();
}
