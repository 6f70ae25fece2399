/*
 * Obstacles share one ParticleScript, found in the scene by path, and pass it their material and
 * position. Each obstacle keeps its own broken flag, and the effect objects belong to the shared
 * component.
 */
#pragma once
// BarrierBreaking: a breakable obstacle on a runway piece; ParticleScript: the shared break
// effect, one effect object per material.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/vector.h"
#include "engine/physics2d/collider_2d.h"
#include "engine/render/sprite_renderer.h"
#include "runner/land/grade.h"

class RabbitCharacter;

class ParticleScript : public engine::Component {
public:
    // Indexed by the numeric value of Granule, so the order must match that enum. A missing or
    // null entry shows no effect.
    std::vector<engine::Ref<engine::SceneObject>> RockParticle;
    void ShowParticle(Granule meGranule, engine::Vector3 vec);
    int Shown() const { return shown_; }

private:
    engine::Routine HideLater(engine::Ref<engine::SceneObject> effect);
    // Counts effects actually shown; it is not lowered when one is hidden.
    int shown_ = 0;
};

class BarrierBreaking : public engine::Component {
public:
    Granule meGranule = Granule::STONE;
    engine::Ref<engine::Collider2D> mcDieCollider;
    engine::Ref<engine::SceneObject> mSonSprite;
    // Awake overwrites this and mCollider from the parent object when there is one.
    engine::Ref<engine::SpriteRenderer> mFatherSprite;
    engine::Ref<engine::PolygonCollider2D> mCollider;
    engine::Ref<RabbitCharacter> msRabbitScript;
    engine::Ref<ParticleScript> mParticleScript;
    // True while the obstacle is whole.
    bool mbCollider = true;

    void Awake() override;
    void Start() override;
    void startBrokenEffect();
    void startUpdateNews();
    void startDieRabbit();
    void startDie2Rabbit();
};
