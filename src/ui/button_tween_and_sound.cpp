/*
 * Animates an object's scale on pointer down and up, and answers clicks with a sound and an
 * optional pause of the button. Awake records the rest and pressed scales; for a positive duration
 * the pointer handlers then set the start and target scales and start TweenRoutine unless one is
 * running. internalTweenInProgress is the flag they share with the routine to keep it to one at a
 * time.
 */
#include "ui/button_tween_and_sound.h"

#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "scene/audio_mgr.h"

namespace UIUtil {
namespace {
ButtonTweenAndSound::SoundPlayer& Player() {
    static ButtonTweenAndSound::SoundPlayer player;
    return player;
}
}  // namespace

void ButtonTweenAndSound::SetSoundPlayer(SoundPlayer player) { Player() = std::move(player); }
const ButtonTweenAndSound::SoundPlayer& ButtonTweenAndSound::GetSoundPlayer() { return Player(); }

void ButtonTweenAndSound::Awake() {
    onUpScale = Scale();
    // Worked out once here, so a later change to ScaleRate has no effect on the pressed size.
    onDownScale = onUpScale * ScaleRate;
    button_ = GetComponent<engine::Button>();
    isBtn = button_ != nullptr;
    if (!isBtn) tog_ = GetComponent<engine::Toggle>();
}

void ButtonTweenAndSound::OnEnable() {
    // A flag left set would keep later presses from starting a routine.
    internalTweenInProgress = false;
    tweenTimeElapsed = 0;
    if (TweenOpen) SetScale(onUpScale);
}

engine::Vector3 ButtonTweenAndSound::Scale() const { return GetTransform()->LocalScale(); }
void ButtonTweenAndSound::SetScale(engine::Vector3 s) { GetTransform()->SetLocalScale(s); }

bool ButtonTweenAndSound::Usable() const {
    if (isBtn) return button_ && button_->Alive() && button_->Pressable();
    return tog_ && tog_->Alive() && tog_->Pressable();
}

void ButtonTweenAndSound::OnPointerDown(engine::PointerEventData&) {
    if (!TweenOpen || !Usable()) return;
    if (tweenDuration <= 0) {
        SetScale(onDownScale);
        return;
    }
    // A press begins from the rest scale, even if an earlier release is still shrinking the
    // object.
    SetScale(onUpScale);
    tweenStartingScale = Scale();
    tweenTargetScale = onDownScale;
    if (!internalTweenInProgress) StartRoutine(TweenRoutine(), "TweenRoutine");
}

void ButtonTweenAndSound::OnPointerUp(engine::PointerEventData&) {
    if (!Usable() || !TweenOpen) return;
    if (tweenDuration <= 0) {
        SetScale(onUpScale);
        return;
    }
    tweenTargetScale = onUpScale;
    // A release begins from the size reached so far, so letting go early causes no jump.
    tweenStartingScale = Scale();
    // A running routine goes on towards the new ends.
    if (!internalTweenInProgress) StartRoutine(TweenRoutine(), "TweenRoutine");
}

engine::Routine ButtonTweenAndSound::TweenRoutine() {
    internalTweenInProgress = true;
    tweenTimeElapsed = 0;
    int steps = 0;
    while (true) {
        if (tweenTimeElapsed < tweenDuration) {
            const float t = tweenTimeElapsed / tweenDuration;
            SetScale(engine::Vector3::Lerp(tweenStartingScale, tweenTargetScale, t));
        } else {
            SetScale(tweenTargetScale);
            internalTweenInProgress = false;
            co_return;
        }
        // With a duration of 0.1 the steps 0 to 5 interpolate, and the sixth reaches the duration
        // and sets the exact target scale.
        co_await engine::NextFrame{};
        // Counted in whole steps: adding 1/60 over and over drifts below the duration.
        tweenTimeElapsed = static_cast<float>(++steps) * deltaTime;
    }
}

void ButtonTweenAndSound::OnPointerClick(engine::PointerEventData&) {
    if (!SoundName.empty()) {
        // A player set through SetSoundPlayer takes precedence over AudioMgr.
        if (Player()) Player()(SoundName);
        else if (AudioMgr* audio = AudioMgr::Instance()) audio->PlaySound(SoundName);
    }
    // A toggle leaves button_ null, so the delay applies to buttons only.
    if (DelayEnabled && button_ && button_->Enabled()) {
        button_->SetEnabled(false);
        Invoke("DoDelayEnabled", 1.2f, [this] { DoDelayEnabled(); });
    }
}

void ButtonTweenAndSound::DoDelayEnabled() {
    if (button_ && button_->Alive()) button_->SetEnabled(true);
}

}  // namespace UIUtil
