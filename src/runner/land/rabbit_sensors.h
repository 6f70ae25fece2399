#pragma once
// The rabbit's sensors: components on its child objects (and on obstacles' trip areas) that
// turn a contact into a call on the rabbit or on the touched object. The body collider, the
// trip sensor and the pickup sensor carry one-shot latches that the rabbit sets again when it
// starts over or revives.

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite_renderer.h"

class RabbitCharacter;
class RadishControl;
class FlashScript;
class BarrierBreaking;

// The body collider (solid contacts): trampolines, leaves, stumps, the doors, obstacles.
class RabbitCollider : public engine::Component {
public:
    bool mbDieFirst = true;
    engine::Ref<RabbitCharacter> mRabbitScript;
    engine::Ref<RadishControl> mRadishControl;
    engine::Ref<engine::SceneObject> mSprite;
    engine::Ref<FlashScript> mFlash;
    engine::Ref<engine::SceneObject> mStump, mRabbit;
    engine::Ref<engine::SceneObject> msTag;

    void Awake() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void initialiseDie() { mbDieFirst = true; }
};

// The trip sensor: active while a jump is under way.
class DieCollider : public engine::Component {
public:
    bool mbDieFirst = true;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void initialiseDie() { mbDieFirst = true; }
};

// The pickup sensor on the figure: radishes, panda, butterfly, the chaser, water.
class RadishCollider : public engine::Component {
public:
    bool mbDie = true;
    bool mbWater = false;
    engine::Ref<RabbitCharacter> mRabbit;
    engine::Ref<engine::SceneObject> mobj;

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void initialiseDie() {
        mbDie = true;
        mbWater = false;
    }
    void RunwayToWater() {
        mbDie = false;
        mbWater = true;
    }
};

// The spin breaker: smashes the obstacles and stumps it touches.
class RotateCollider : public engine::Component {
public:
    engine::Ref<engine::SceneObject> mobj;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
};

// The butterfly-flight sensor: obstacles met in flight are smashed; with the latch set the
// first one also throws the rabbit out of the flight.
class FitControl : public engine::Component {
public:
    bool mbDieFirst = false;
    engine::Ref<RabbitCharacter> mRabbit;
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void initialize() { mbDieFirst = true; }
    void Water() { mbDieFirst = false; }
};

// On an obstacle's trip area: relays a trip to the obstacle beside it.
class BarrierDieCollider : public engine::Component {
public:
    engine::Ref<BarrierBreaking> mBarrierScript;
    void Awake() override;
    void startDieRabbit();
};
