/*
 * Gathers a piece's obstacles, radishes and lotus leaves once in Awake, then forwards each reset
 * to those whose references still hold.
 */
#include "runner/land/runway.h"

#include "runner/land/barrier_breaking.h"
#include "runner/land/radish.h"
#include "runner/land/runway_content.h"

void Runway::Awake() {
    if (engine::SceneObject* obs = Owner()->FindChild("obs")) {
        for (BarrierBreaking* b : obs->GetComponentsInChildren<BarrierBreaking>(true)) mBarriers.emplace_back(b);
    }
    if (engine::SceneObject* group = Owner()->FindChild("Radish")) {
        mtRadish = group;
        for (Radish* r : group->GetComponentsInChildren<Radish>(true)) mRadishs.emplace_back(r);
    }
    if (engine::SceneObject* leaves = Owner()->FindChild("LotusLeaf")) {
        for (LotusLeafScript* l : leaves->GetComponentsInChildren<LotusLeafScript>(true)) mLotusLeafs.emplace_back(l);
    }
}

// The lists are filled in Awake alone, so content put below the piece afterwards is not reset
// here.
void Runway::UpdateGameObject() {
    for (auto& b : mBarriers)
        if (b) b->startUpdateNews();
    for (auto& r : mRadishs)
        if (r) r->startUpdateRadish();
    for (auto& l : mLotusLeafs)
        if (l) l->startUpdateRadish();
}

void Runway::startRadish() {
    // Switches the whole group object; a piece without a "Radish" child ignores the call.
    if (mtRadish) mtRadish->SetActive(true);
}

void Runway::closeRadish() {
    if (mtRadish) mtRadish->SetActive(false);
}
