/*
 * Records each collider-bearing child of "Fish" once in Awake, with its starting place, so that
 * initialise can later restore the whole group for reuse.
 */
#include "runner/water/fish_recover.h"

#include "engine/physics2d/collider_2d.h"
#include "runner/land/radish.h"

void Fish::initialise() {
    if (mFish) mFish->SetLocalPosition({m2Vector.x, m2Vector.y, 0});
    if (mSprite) mSprite->SetEnabled(true);
}

void FishRecover::Awake() {
    mGameObj = Owner()->FindChild("Fish");
    if (mGameObj) {
        for (engine::Collider2D* c : mGameObj->GetComponentsInChildren<engine::Collider2D>(true)) {
            engine::Transform* t = c->GetTransform();
            const engine::Vector3 p = t->LocalPosition();
            // The sprite is looked up on the collider's own object. Only x and y are kept, so a
            // restored fish gets z 0.
            mFish.push_back({t, {p.x, p.y}, c->GetComponent<engine::SpriteRenderer>()});
        }
    }
    if (engine::SceneObject* radishes = Owner()->FindChild("Radish")) {
        for (Radish* r : radishes->GetComponentsInChildren<Radish>(true)) mRadish.emplace_back(r);
    }
}

void FishRecover::initialise() {
    for (Fish& f : mFish) f.initialise();
    for (auto& r : mRadish) {
        if (r) r->startUpdateRadish();
    }
}
