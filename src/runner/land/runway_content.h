#pragma once
// The small content components the rabbit touches: trampolines, lotus leaves, stumps and the
// screen flash at the doors.

#include "engine/anim/anim_state_machine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

class RabbitCharacter;

class Trampoline : public engine::Component {
public:
    engine::Ref<engine::AnimStateMachine> mAnim;
    void Awake() override;
    // Restarts the bounce animation and throws the rabbit up.
    void PlayAnimation(RabbitCharacter* rabbit);
};

class LotusLeafScript : public engine::Component {
public:
    engine::Ref<engine::AnimStateMachine> mAnim;
    bool mbFirst = true;
    void Awake() override;
    void playAnim();
    void startUpdateRadish();
};

class InitializeStump : public engine::Component {
public:
    engine::Ref<engine::SceneObject> mpObjEnter, mpObjOut;
    // Leaving a stump shows nothing of its own; the rabbit restores its figure itself.
    void ShowIsTrigger() {}
};

// A full-screen white flash on the graphic of its object, faded out over mfTime seconds.
class FlashScript : public engine::Component {
public:
    float mfTime = 0.3f;
    int miFlashes = 0;
    void PlayFlashAnim();

private:
    engine::Routine Fade();
};
