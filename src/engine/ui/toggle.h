#pragma once
// Toggle: a two-state control. A click (or submit while selected) flips isOn when it is
// interactable and enabled; every change of isOn raises OnValueChanged with the new state.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_handlers.h"

namespace engine {

class Toggle : public Component, public IPointerClickHandler, public ISubmitHandler, public ISelectHandler {
public:
    Event<bool>& OnValueChanged() { return valueChanged_; }
    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) {
        if (on == isOn_) return;
        isOn_ = on;
        valueChanged_.Raise(on);
    }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool Pressable() const { return interactable_ && IsActiveAndEnabled(); }
    bool Press() {
        if (!Pressable()) return false;
        SetIsOn(!isOn_);
        return true;
    }

    void OnPointerClick(PointerEventData& data) override {
        if (data.button == PointerEventData::InputButton::Left) Press();
    }
    void OnSubmit(BaseEventData&) override { Press(); }
    void OnSelect(BaseEventData&) override {}

private:
    Event<bool> valueChanged_;
    bool isOn_ = false;
    bool interactable_ = true;
};

}  // namespace engine
