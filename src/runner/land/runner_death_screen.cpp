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
    if (revive) reviveClick_ = revive->OnClick().Add([this] { Revive(); });
    if (renew) renewClick_ = renew->OnClick().Add([this] { Renew(); });
}

void RunnerDeathScreen::OnDestroy() {
    UIControl* ui = UIControl::This();
    for (engine::ListenerId id : {reliveListener_, dieListener_, renewListener_}) {
        if (id) ui->RemoveListener(id);
    }
    if (revive && reviveClick_) revive->OnClick().Remove(reviveClick_);
    if (renew && renewClick_) renew->OnClick().Remove(renewClick_);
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
    if (RoleDistance* distance = ui->GetDistance(); distance && distance->muLabel) text = distance->muLabel->GetText();
    if (RadishControl* radish = ui->GetRadish()) {
        if (!text.empty()) text += "   ";
        const int n = radish->GetRadish();
        text += std::to_string(n) + (n == 1 ? " radish" : " radishes");
    }
    score->SetText(text);
}

void RunnerDeathScreen::Revive() {
    Show(false);
    if (GamePlayControl* game = GamePlayControl::This()) game->startSceneRun();
}

void RunnerDeathScreen::Renew() {
    Show(false);
    if (GamePlayControl* game = GamePlayControl::This()) game->renewGame();
}
