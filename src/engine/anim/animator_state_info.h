#pragma once
// What a state machine tells of a playing state: its name hashes, normalised time (the whole
// part counts the loops done), clip length, speed and whether it loops.

#include <string>
#include <string_view>

#include "engine/anim/animator_controller.h"

namespace engine {

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    float speedMultiplier = 1;
    bool loop = false;
    std::string name;
    std::string fullPath;

    int nameHash() const { return shortNameHash; }
    // By the state's name or its "Layer.State" path.
    bool IsName(std::string_view n) const { return n == name || n == fullPath; }
    bool IsTag(std::string_view tag) const { return AnimatorStringToHash(tag) == tagHash; }
};

}  // namespace engine
