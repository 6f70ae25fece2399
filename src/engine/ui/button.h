#pragma once
// Button: raises OnClick when pressed. The pointer event system presses it on a left click
// (and on submit while it is selected); Press() is the same press for headless runs and
// tests, so a button that cannot be seen or is not interactable cannot be pressed by either.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class Button : public Component, public IPointerClickHandler, public ISubmitHandler, public ISelectHandler {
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

    void OnPointerClick(PointerEventData& data) override {
        if (data.button == PointerEventData::InputButton::Left) Press();
    }
    void OnSubmit(BaseEventData&) override { Press(); }
    // Selectable: a press on it makes it the selected object.
    void OnSelect(BaseEventData&) override {}

private:
    Event<> onClick_;
    bool interactable_ = true;
};

}  // namespace engine
