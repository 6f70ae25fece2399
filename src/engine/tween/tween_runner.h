#pragma once
// TweenRunner: advances the played tweens by game time, once per frame in its Update. It lives
// on a kept object "(tweens)" made on first use, so tweens run across scene loads; a new engine
// gets a new runner.

#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class Tween;

class TweenRunner : public Component {
public:
    static void Add(std::shared_ptr<Tween> tween);
    // Tweens still running (played, neither complete nor killed).
    static std::size_t ActiveCount();
    // Kills every tween played so far.
    static void KillAll();

    void Update() override;

private:
    static TweenRunner* Get();
    std::vector<std::shared_ptr<Tween>> tweens_;
};

}  // namespace engine
