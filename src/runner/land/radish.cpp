#include "runner/land/radish.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "runner/land/radish_control.h"
#include "runner/land/ui_control.h"

void Radish::Awake() {
    mParentNode = GetTransform()->Parent();
    mv3Tran = GetTransform()->LocalPosition();
    mbFirst = true;
    mSpriteRadish = GetComponent<engine::SpriteRenderer>();
}

void Radish::Start() {
    UIControl* ui = UIControl::This();
    mRadishControl = ui->GetRadish();
    RadishObj = ui->mRadishNode;
    if (RadishObj) mv3Target = RadishObj->Position();
}

void Radish::EatRadish() {
    if (!mbFirst) return;
    mbFirst = false;
    StartRoutine(Collect(), "EatRadish");
}

engine::Routine Radish::Collect() {
    engine::Transform* t = GetTransform();
    mv3Tran = t->LocalPosition();
    if (RadishObj) t->SetParent(RadishObj.Get(), true);
    // The flight aims at the spot's world position taken as a local point within the spot. It
    // also ends on arrival: a target below the end height would otherwise keep it flying.
    while (RadishObj && t->LocalPosition().y < -0.2f && (t->LocalPosition() - mv3Target).Magnitude() > 1e-3f) {
        const float k = std::min(1.f, engine::Engine::Get().DeltaTime() * 15.f);
        t->SetLocalPosition(engine::Vector3::Lerp(t->LocalPosition(), mv3Target, k));
        co_await engine::NextFrame{};
    }
    mbFirst = true;
    if (mRadishControl) mRadishControl->AddRadish();
    if (mSpriteRadish) mSpriteRadish->SetEnabled(false);
    t->SetParent(mParentNode.Get(), true);
    t->SetLocalPosition(mv3Tran);
}

void Radish::startUpdateRadish() {
    if (mSpriteRadish) mSpriteRadish->SetEnabled(true);
}
