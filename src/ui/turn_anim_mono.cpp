/*
 * Starts an attack with its effect and relies on the figure's Complete event to return to running.
 */
#include "ui/turn_anim_mono.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "ui/skeleton_figure.h"

void TurnAnimMono::Start() {
    if (!sk) sk = GetComponent<SkeletonFigure>();
}

void TurnAnimMono::TurnAnim(int idx) {
    // A new turn removes the previous effect at once instead of letting its delay run out.
    if (eff) engine::Destroy(eff.Get());
    eff = {};
    // Turn 1 uses slot 0; for idx 0 the value wraps, but the idx >= 1 test rejects it.
    const std::size_t slot = static_cast<std::size_t>(idx - 1);
    if (EffectParent && idx >= 1 && slot < EffectPrefab.size() && EffectPrefab[slot]) {
        engine::SceneObject* e = EffectPrefab[slot]->Instantiate(EffectParent->Owner());
        eff = e;
        if (e) engine::Destroy(e, DelTime);
    }
    if (!sk) sk = GetComponent<SkeletonFigure>();
    if (!sk) return;
    if (TrackEntry* entry = sk->SetAnimation(0, "attack" + std::to_string(idx), true)) {
        // The listener sits on this attack's own entry, so listeners do not pile up over turns.
        entry->Complete.Add([this](TrackEntry& t) { HandleComplete(t); });
    }
}

void TurnAnimMono::HandleComplete(TrackEntry&) {
    if (sk) sk->SetAnimation(0, "run", true);
}
