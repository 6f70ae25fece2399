#pragma once
// Button: raises OnClick when pressed. The pointer event system presses it in the player;
// Press() is the same press for headless runs and tests, so a button that cannot be seen or is
// not interactable cannot be pressed by either.

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

class Button : public Component {
public:
    Event<>& OnClick() { return onClick_; }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    // Whether a press now would reach the listeners.
    bool Pressable() const { return interactable_ && IsActiveAndEnabled(); }
    // Presses the button; false (and nothing happens) when it is not pressable.
    bool Press() {
        if (!Pressable()) return false;
        onClick_.Raise();
        return true;
    }

private:
    Event<> onClick_;
    bool interactable_ = true;
};

}  // namespace engine
