#pragma once
// AnimationCurve: keyframes (time, value, in and out tangents) evaluated as cubic Hermite
// segments; before the first and after the last key the end values hold.

#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    float Evaluate(float time) const;
    void AddKey(Keyframe key);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    std::size_t Length() const { return keys_.size(); }
    bool operator==(const AnimationCurve& o) const;

private:
    std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace engine
