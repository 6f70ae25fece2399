/*
 * Keeps keys in time order and interpolates between the two around a given time. The constructor
 * sorts and AddKey inserts in place, and Evaluate's binary search depends on that order.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // A stable sort keeps keys of equal time in the order given, which decides the value at a
    // step.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times get a slope of 0 instead of a division by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

void AnimationCurve::AddKey(Keyframe key) {
    // Inserts after keys of the same time, matching the constructor's order.
    auto it =
        std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The end checks above leave a time strictly inside the range, so hi is neither the first key
    // nor end(). Between keys of equal time the later one becomes a, which makes a step.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float t = (time - a.time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    // Tangents are per second, so they are scaled by dt. For Linear(0, 0, 2, 10) at 0.5: t is
    // 0.25, the slope is 5, and 0.140625*2*5 + 0.15625*10 - 0.046875*2*5 gives 2.5.
    const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool AnimationCurve::operator==(const AnimationCurve& o) const {
    if (keys_.size() != o.keys_.size()) return false;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Keyframe &x = keys_[i], &y = o.keys_[i];
        if (x.time != y.time || x.value != y.value || x.inTangent != y.inTangent || x.outTangent != y.outTangent)
            return false;
    }
    return true;
}

}  // namespace engine
