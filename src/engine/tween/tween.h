#pragma once
// Tween: a change over time, driven by the tween runner on game time once played.
//
//   auto fade = engine::DOFade(image, 0.f, 1.0f);   // graphic_tweens.h
//   fade->SetEase(engine::Ease::Linear).OnComplete([] { ... });
//   fade->Play();
//
// A tween takes its start values when it first runs, not when it is made, so tweens in a
// sequence start from where the ones before them left off. Kill stops it where it is. A tween
// linked to an object is killed once that object is destroyed.

#include <functional>
#include <memory>

#include "engine/core/ref.h"
#include "engine/tween/ease.h"

namespace engine {

class SceneObject;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    // A tween of `duration` seconds: `begin` runs once at its first step, then `apply` with the
    // eased progress 0..1 at every step.
    static std::shared_ptr<Tween> Create(float duration, std::function<void()> begin, std::function<void(float)> apply);

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    float Duration() const { return duration_; }
    float Elapsed() const { return elapsed_; }
    bool IsComplete() const { return complete_; }
    bool IsKilled() const { return killed_; }
    // Still to run: neither complete nor killed, and its link (if any) still there.
    bool IsActive() const;

    Tween& SetEase(Ease ease);
    Tween& OnComplete(std::function<void()> fn);
    Tween& SetLink(SceneObject* object);

    // Hands the tween to the runner (the current engine's); it advances from the next update.
    void Play();
    void Kill() { killed_ = true; }
    // Moves to `time` seconds on its own time line (clamped to 0..Duration) and applies it;
    // reaching the end completes it (OnComplete runs once).
    void Goto(float time);

protected:
    explicit Tween(float duration);
    virtual void Begin() {}
    virtual void Apply(float /*time*/, float /*eased*/) {}
    void SetDuration(float duration) { duration_ = duration; }

private:
    float duration_;
    float elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool begun_ = false;
    bool complete_ = false;
    bool killed_ = false;
    bool linked_ = false;
    Ref<SceneObject> link_;
    std::function<void()> onComplete_;
};

}  // namespace engine
