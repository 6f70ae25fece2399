/*
 * Holds the behaviour of several independent widgets, which share only the MoveLocal helper used
 * by the toggle and the window. The animated ones keep their tween so that a new run or
 * destruction can kill the old one. Those that listen to a button or toggle remember which one
 * they joined, so that they can leave it again.
 */
#include "ui/small_widgets.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "ui/ui_position.h"

using UIUtil::SetUiLocalPosition;
using UIUtil::UiLocalPosition;

namespace {
// Moves `o` from where it is to `to` over `duration` seconds.
std::shared_ptr<engine::Tween> MoveLocal(engine::SceneObject* o, engine::Vector3 to, float duration,
                                         engine::Ease ease) {
    // The first callback writes the start position and the second reads it on each step, so both
    // closures share ownership of the vector.
    auto from = std::make_shared<engine::Vector3>();
    engine::Ref<engine::SceneObject> ref(o);
    auto t = engine::Tween::Create(
        duration,
        [ref, from] {
            if (ref) *from = UiLocalPosition(ref.Get());
        },
        [ref, from, to](float k) {
            if (ref) SetUiLocalPosition(ref.Get(), engine::Vector3::Lerp(*from, to, k));
        });
    t->SetEase(ease).SetLink(o);
    t->Play();
    return t;
}
}  // namespace

void ButtonCooldown::Awake() {
    for (engine::Graphic* g : Owner()->GetComponentsInChildren<engine::Graphic>(true)) myGraphics.emplace_back(g);
    Listen();
}

void ButtonCooldown::Listen() {
    // Awake and Start both call this, which picks up a button assigned between them; the check
    // keeps the same button from getting two listeners.
    if (!myButton || listened_ == myButton) return;
    if (listened_) listened_->OnClick().Remove(listener_);
    listened_ = myButton;
    listener_ = myButton->OnClick().Add([this] { OnButtonClick(); });
}

void ButtonCooldown::OnDestroy() {
    if (listened_) listened_->OnClick().Remove(listener_);
}

void ButtonCooldown::OnButtonClick() {
    if (myButton) myButton->SetInteractable(false);
    for (auto& g : myGraphics) {
        if (g) g->raycastTarget = false;
    }
    // The button is disabled until this timer fires, and Cooldown then undoes both changes above.
    Invoke("Cooldown", cooldownDuration, [this] { Cooldown(); });
}

void ButtonCooldown::DoButtonCoolDown() {
    for (auto& g : myGraphics) {
        if (g) g->raycastTarget = true;
    }
    if (myButton) myButton->SetInteractable(true);
}

void ToggleExtend::Awake() {
    bgTrue = Owner()->FindChild("bgTrue");
    bgFalse = Owner()->FindChild("bgFalse");
    // The resting places are taken before any slide has moved the children; later slides start and
    // end at these stored values.
    if (bgTrue) bgTruePos = UiLocalPosition(bgTrue.Get());
    if (bgFalse) bgFalsePos = UiLocalPosition(bgFalse.Get());
    if (auto* t = GetComponent<engine::Toggle>()) {
        toggle_ = t;
        listener_ = t->OnValueChanged().Add([this](bool on) { SetVisible(on); });
    }
}

void ToggleExtend::OnDestroy() {
    if (toggle_) toggle_->OnValueChanged().Remove(listener_);
    if (bgTW) bgTW->Kill();
}

// Turning on hides bgFalse, puts bgTrue at bgFalse's resting place and slides it to its own;
// turning off does the reverse.
void ToggleExtend::SetVisible(bool isTog) {
    engine::SceneObject* show = isTog ? bgTrue.Get() : bgFalse.Get();
    engine::SceneObject* hide = isTog ? bgFalse.Get() : bgTrue.Get();
    const engine::Vector3 from = isTog ? bgFalsePos : bgTruePos;
    const engine::Vector3 to = isTog ? bgTruePos : bgFalsePos;
    if (hide) hide->SetActive(false);
    if (!show) return;
    show->SetActive(true);
    // The old slide has to end before the new start position is set, or it would go on moving its
    // object. MoveLocal then takes its start from where the child stands.
    if (bgTW) bgTW->Kill();
    SetUiLocalPosition(show, from);
    bgTW = MoveLocal(show, to, 0.5f, engine::Ease::OutBack);
}

void ReSetContentSizeFitter::OnEnable() {
    if (!sizefit) sizefit = GetComponent<engine::ContentSizeFitter>();
    if (!sizefit) return;
    sizefit->SetEnabled(true);
    Invoke("ReSet", 0.1f, [this] {
        if (!sizefit) return;
        // Switching off and on makes the fitter go through its enabling again, since setting an
        // enabled one to true alone would change nothing.
        sizefit->SetEnabled(false);
        sizefit->SetEnabled(true);
    });
}

void WindowAnimScript::OnEnable() {
    // Enabling again in mid-animation would otherwise leave two tweens driving the same position
    // and scale.
    if (tw) tw->Kill();
    if (tw1) tw1->Kill();
    const auto* rt = GetComponent<engine::RectTransform>();
    // A window 400 high starts at y 200 and comes to rest at local zero, wherever it stood before.
    // Without a RectTransform it only grows.
    const float half = rt ? rt->Size().y * 0.5f : 0;
    SetUiLocalPosition(Owner(), {0, half, 0});
    tw = MoveLocal(Owner(), {0, 0, 0}, 0.3f, engine::Ease::OutQuad);
    engine::Transform* t = GetTransform();
    // Set at once, so that the window does not show at full height before the tween's first step.
    t->SetLocalScale({1, 0.3f, 1});
    engine::Ref<engine::SceneObject> self(Owner());
    tw1 = engine::Tween::Create(
        0.3f, [] {},
        [self](float k) {
            if (self) self->GetTransform()->SetLocalScale(engine::Vector3::Lerp({1, 0.3f, 1}, {1, 1, 1}, k));
        });
    tw1->SetEase(engine::Ease::OutQuad).SetLink(Owner());
    tw1->Play();
}

void WindowAnimScript::OnDestroy() {
    if (tw) tw->Kill();
    if (tw1) tw1->Kill();
}

void HorizontalFOVLock::Awake() {
    if (!cam) cam = GetComponent<engine::Camera>();
}

// Half the angle's tangent is divided by width over height: 60 degrees at 16:9 gives tan 30 /
// 1.778 = 0.325, or about 36 degrees in all.
float HorizontalFOVLock::VerticalFov(float horizontal, float aspect) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(aspect > 0)) return horizontal;
    const float pi = 3.14159265358979f;
    return 2 * std::atan(std::tan(horizontal * pi / 180 * 0.5f) / aspect) * 180 / pi;
}

void HorizontalFOVLock::Update() {
    if (!cam) return;
    // Recomputed on each update, so a changed aspect or angle is followed.
    cam->fieldOfView = VerticalFov(fixedHorizontalFOV, cam->Aspect());
}
