/*
 * Keeps two counts: a run total for the label and a bar count that stops at kFull. AddRadish feeds
 * both, AddRadishs feeds the bar alone. mbWater holds back the spin button and its arming while
 * the rabbit is off the runway, and StartUIButton makes up for it on return.
 */
#include "runner/land/radish_control.h"

#include <string>

#include "runner/land/rabbit_character.h"
#include "runner/land/runner_space.h"
#include "util/public_function.h"

void RadishControl::Awake() {
    // A counter placed too near the root has no HUD around it: it counts without bar and button.
    if (runner::Ancestor(Owner(), 2)) {
        mScrollBar = PublicFunction::GetComponentByInt<engine::Image>(Owner(), 2, "Energy/ScrollBar");
        if (auto* t = PublicFunction::GetComponentByInt<engine::Transform>(Owner(), 2, "energyBtn"))
            mUIButton = t->Owner();
    }
    ShowButton(false);
    miWholeRadish = 0;
    miRadish = 0;
    mnlLabel = GetComponent<engine::Text>();
    mbWater = false;
}

void RadishControl::Fill(float amount) {
    if (mScrollBar) mScrollBar->SetFillAmount(amount);
}
void RadishControl::ShowButton(bool shown) {
    if (mUIButton) mUIButton->SetActive(shown);
}
void RadishControl::Arm(bool armed) {
    if (msRabbitScript) msRabbitScript->setRotateSwitch(armed);
}

void RadishControl::AddRadish() {
    ++miWholeRadish;
    if (mnlLabel) mnlLabel->SetText(std::to_string(miWholeRadish));
    AddRadishs();
}

void RadishControl::AddRadishs() {
    // Past twelve the run total still grows in AddRadish, but the bar and the button are left
    // alone.
    if (miRadish >= kFull) return;
    ++miRadish;
    mfEnergy += kUnit;
    Fill(mfEnergy);
    if (miRadish == kFull) {
        // Twelve units add up to 12 * 0.072 = 0.864, so the last one sets the bar to full
        // explicitly.
        Fill(1);
        if (!mbWater) {
            Arm(true);
            ShowButton(true);
            mbWater = false;
        }
    }
}

void RadishControl::initialiseRadish() {
    miRadish = 0;
    mfEnergy = 0;
    Fill(0);
    ShowButton(false);
}

void RadishControl::updateRabbit() {
    Arm(false);
    if (mnlLabel) mnlLabel->SetText("0");
    miWholeRadish = 0;
    miRadish = 0;
    mfEnergy = 0;
    Fill(0);
    ShowButton(false);
    Owner()->SetActive(true);
}

// Unlike updateRabbit, this keeps miWholeRadish and the label, so the run total survives.
void RadishControl::initialise() {
    Arm(false);
    miRadish = 0;
    mfEnergy = 0;
    Fill(0);
    ShowButton(false);
    Owner()->SetActive(true);
}

void RadishControl::runRunway() {
    mbWater = true;
    ShowButton(false);
}

void RadishControl::StartUIButton() {
    if (miRadish == kFull) {
        Arm(true);
        ShowButton(true);
    }
    mbWater = false;
}
