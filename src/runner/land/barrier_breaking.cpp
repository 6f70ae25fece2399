/*
 * Swaps an obstacle between its whole and broken state and plays the matching break effect. Awake
 * and Start collect the references, startBrokenEffect breaks it once, and startUpdateNews restores
 * it for another use. References that were not found are skipped.
 */
#include "runner/land/barrier_breaking.h"

#include "engine/core/transform.h"
#include "runner/land/game_play_control.h"
#include "runner/land/rabbit_character.h"

void ParticleScript::ShowParticle(Granule meGranule, engine::Vector3 vec) {
    GetTransform()->SetLocalPosition(vec);
    // A negative value would become a huge index here, so the one bounds test covers both ends.
    const auto i = static_cast<std::size_t>(meGranule);
    if (i >= RockParticle.size() || !RockParticle[i]) return;
    RockParticle[i]->SetActive(true);
    ++shown_;
    StartRoutine(HideLater(RockParticle[i]), "ShowParticle");
}

// `effect` is taken by value so that the coroutine frame holds its own Ref across the wait. It is
// tested again afterwards because the object may be gone by then.
engine::Routine ParticleScript::HideLater(engine::Ref<engine::SceneObject> effect) {
    co_await engine::Seconds{1.f};
    if (effect) effect->SetActive(false);
}

void BarrierBreaking::Awake() {
    mbCollider = true;
    if (engine::SceneObject* parent = Owner()->Parent()) {
        mFatherSprite = parent->GetComponent<engine::SpriteRenderer>();
        mCollider = parent->GetComponentInChildren<engine::PolygonCollider2D>(true);
    }
    if (engine::Transform* rock = GetTransform()->Root()->Find("Camera/Anchor1/GameScene/rock"))
        mParticleScript = rock->GetComponent<ParticleScript>();
}

void BarrierBreaking::Start() {
    if (GamePlayControl* game = GamePlayControl::This()) msRabbitScript = game->mRabbit;
}

void BarrierBreaking::startBrokenEffect() {
    // Further hits on a broken obstacle do nothing until startUpdateNews sets the flag again.
    if (!mbCollider) return;
    if (mFatherSprite) mFatherSprite->SetEnabled(false);
    if (mSonSprite) mSonSprite->SetActive(true);
    mbCollider = false;
    if (mParticleScript) mParticleScript->ShowParticle(meGranule, GetTransform()->LocalPosition());
}

void BarrierBreaking::startDieRabbit() {
    // Both colliders go off before the death call; startDie2Rabbit leaves them on.
    if (mCollider) mCollider->SetEnabled(false);
    if (mcDieCollider) mcDieCollider->SetEnabled(false);
    if (msRabbitScript) msRabbitScript->RabbitDeath1();
}

void BarrierBreaking::startDie2Rabbit() {
    if (msRabbitScript) msRabbitScript->RabbitDeath2();
}

void BarrierBreaking::startUpdateNews() {
    mbCollider = true;
    if (mCollider) mCollider->SetEnabled(true);
    if (mcDieCollider) mcDieCollider->SetEnabled(true);
    if (mFatherSprite) mFatherSprite->SetEnabled(true);
    if (mSonSprite) mSonSprite->SetActive(false);
}
