/*
 * Plays the reactions of the content the rabbit touches and, for trampolines, passes the bounce on
 * to the rabbit.
 */
#include "runner/land/runway_content.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "runner/land/rabbit_character.h"

void Trampoline::Awake() { mAnim = Owner()->GetComponentInChildren<engine::AnimStateMachine>(true); }

void Trampoline::PlayAnimation(RabbitCharacter* rabbit) {
    if (mAnim) {
        mAnim->SetEnabled(false);
        mAnim->SetEnabled(true);
    }
    if (rabbit) rabbit->startBoundingBed();
}

void LotusLeafScript::Awake() {
    for (std::size_t i = 0; i < Owner()->ChildCount() && !mAnim; ++i)
        mAnim = Owner()->Child(i)->GetComponentInChildren<engine::AnimStateMachine>(true);
}

void LotusLeafScript::playAnim() {
    // The leaf reacts once per reset: mbFirst stays false until startUpdateRadish sets it again.
    if (!mbFirst) return;
    mbFirst = false;
    if (mAnim) mAnim->SetTrigger("Leaf");
}

void LotusLeafScript::startUpdateRadish() {
    mbFirst = true;
    if (mAnim) mAnim->SetTrigger("start");
}

void FlashScript::PlayFlashAnim() {
    ++miFlashes;
    // Ends a fade still under way, so two routines never write the same alpha.
    StopRoutines("flash");
    StartRoutine(Fade(), "flash");
}

engine::Routine FlashScript::Fade() {
    engine::Graphic* g = GetComponent<engine::Graphic>();
    if (!g) co_return;
    float t = 0;
    while (t < mfTime) {
        if (!g->Alive()) co_return;
        g->SetAlpha(1.f - std::clamp(t / mfTime, 0.f, 1.f));
        co_await engine::NextFrame{};
        t += engine::Engine::Get().DeltaTime();
    }
    // The loop stops before writing the end value, so full transparency is set here, also when
    // mfTime is 0.
    g->SetAlpha(0);
}
