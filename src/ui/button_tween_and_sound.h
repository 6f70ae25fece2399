#pragma once
// ButtonTweenAndSound: on a button or toggle, grows the object to ScaleRate × its rest scale
// while it is pressed (over tweenDuration seconds, in fixed 1/60 s steps per frame) and back
// on release, and plays SoundName on a click. With DelayEnabled a clicked button is disabled
// for 1.2 s. Sounds go to the audio facade (AudioMgr), or to a player set with SetSoundPlayer.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/ui/event_handlers.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

namespace UIUtil {

class ButtonTweenAndSound : public engine::Component,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IPointerClickHandler {
public:
    using SoundPlayer = std::function<void(const std::string&)>;
    static void SetSoundPlayer(SoundPlayer player);
    static const SoundPlayer& GetSoundPlayer();

    bool TweenOpen = true;
    bool DelayEnabled = false;
    std::string SoundName = "btn_sound";
    float ScaleRate = 1.1f;
    float tweenDuration = 0.1f;
    bool canButtonBeHeldDown = true;
    engine::Vector3 onUpScale{1, 1, 1};
    engine::Vector3 onDownScale{1, 1, 1};
    engine::Vector3 tweenStartingScale{1, 1, 1};
    engine::Vector3 tweenTargetScale{1, 1, 1};
    bool isBtn = false;
    bool internalTweenInProgress = false;
    float deltaTime = 1.0f / 60.0f;
    float tweenTimeElapsed = 0;

    void Awake() override;
    void OnEnable() override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerClick(engine::PointerEventData& data) override;
    void DoDelayEnabled();

private:
    bool Usable() const;
    void SetScale(engine::Vector3 s);
    engine::Vector3 Scale() const;
    engine::Routine TweenRoutine();

    engine::Button* button_ = nullptr;
    engine::Toggle* tog_ = nullptr;
};

}  // namespace UIUtil
