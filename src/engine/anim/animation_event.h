#pragma once
// AnimationEvent: an event of a clip at its time, handed to the method it names on the
// components of the animated object (Component::HandleAnimationEvent).

#include <memory>
#include <string>

#include "engine/anim/animator_state_info.h"

namespace engine {

class Asset;

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    int intParameter = 0;
    float floatParameter = 0;
    std::shared_ptr<Asset> objectReferenceParameter;
    AnimatorStateInfo animatorStateInfo;  // of the state whose clip fired it
    int layer = 0;
};

}  // namespace engine
