/*
 * Advances played tweens from one list held by a component that Get() creates on demand. Add()
 * appends to the list, and Update() steps the tweens by the frame's time and then drops those no
 * longer active.
 */
#include "engine/tween/tween_runner.h"

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"

namespace engine {
namespace {
Ref<TweenRunner> gRunner;
}  // namespace

TweenRunner* TweenRunner::Get() {
    if (!gRunner) {
        SceneObject* holder = SceneObject::Create("(tweens)");
        DontDestroyOnLoad(holder);
        gRunner = holder->AddComponent<TweenRunner>();
    }
    return gRunner.Get();
}

void TweenRunner::Add(std::shared_ptr<Tween> tween) {
    if (tween && tween->IsActive()) Get()->tweens_.push_back(std::move(tween));
}

std::size_t TweenRunner::ActiveCount() {
    if (!gRunner) return 0;
    std::size_t n = 0;
    for (const auto& t : gRunner->tweens_) n += t->IsActive();
    return n;
}

void TweenRunner::KillAll() {
    if (!gRunner) return;
    // This just sets a flag and leaves the list alone, so a tween callback can call it during
    // Update().
    for (const auto& t : gRunner->tweens_) t->Kill();
}

void TweenRunner::Update() {
    const float dt = Engine::Get().DeltaTime();
    // A tween's callback may play new tweens: they join the list and start next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The copy keeps the tween alive and valid if a callback adds to the list and its storage
        // moves.
        const std::shared_ptr<Tween> t = tweens_[i];
        if (t->IsActive()) t->Goto(t->Elapsed() + dt);
    }
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

}  // namespace engine
