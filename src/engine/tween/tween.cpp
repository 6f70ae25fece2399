/*
 * Steps a tween through Goto(), which starts it once, sets its time, applies the eased progress
 * and finishes it. Completed and killed are final states: Goto() then returns at once. Play() just
 * hands the tween to the runner, and needs it to be owned by a shared_ptr.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/tween/tween_runner.h"

namespace engine {
namespace {

class FunctionTween : public Tween {
public:
    FunctionTween(float duration, std::function<void()> begin, std::function<void(float)> apply)
        : Tween(duration), begin_(std::move(begin)), apply_(std::move(apply)) {}

protected:
    void Begin() override {
        if (begin_) begin_();
    }
    void Apply(float, float eased) override {
        if (apply_) apply_(eased);
    }

private:
    std::function<void()> begin_;
    std::function<void(float)> apply_;
};

}  // namespace

Tween::Tween(float duration) : duration_(std::max(0.f, duration)) {}

std::shared_ptr<Tween> Tween::Create(float duration, std::function<void()> begin, std::function<void(float)> apply) {
    return std::make_shared<FunctionTween>(duration, std::move(begin), std::move(apply));
}

// linked_ tells a tween that never had a link from one whose object is gone.
bool Tween::IsActive() const { return !complete_ && !killed_ && (!linked_ || link_); }

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
}

Tween& Tween::SetLink(SceneObject* object) {
    linked_ = true;
    link_ = object;
    return *this;
}

void Tween::Play() { TweenRunner::Add(shared_from_this()); }

void Tween::Goto(float time) {
    if (killed_ || complete_) return;
    if (linked_ && !link_) {
        killed_ = true;
        return;
    }
    if (!begun_) {
        begun_ = true;
        Begin();
    }
    elapsed_ = std::clamp(time, 0.f, duration_);
    // A zero duration counts as full progress, so the first step applies the end value and
    // completes.
    const float t = duration_ > 0 ? elapsed_ / duration_ : 1.f;
    Apply(elapsed_, Evaluate(ease_, t));
    // Apply() may have killed the tween, in which case OnComplete must not run.
    if (elapsed_ >= duration_ && !killed_) {
        complete_ = true;
        if (onComplete_) onComplete_();
    }
}

}  // namespace engine
