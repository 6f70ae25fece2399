/*
 * Forwards UI events to the handler slots of a trigger, skipping empty slots. Pointer events go
 * through Call, which hands the slot a pointer to the event. Selection slots take no argument, so
 * Selection publishes the event in selecting_ for the length of the call, where
 * CurrentSelectionEvent reads it.
 */
#include "util/event_trigger.h"

namespace CustomET {
namespace {

void Call(const EventTrigger::PointerEventDelegate& slot, engine::PointerEventData& data) {
    if (slot) slot(&data);
}

}  // namespace

EventTrigger* EventTrigger::Get(engine::SceneObject* go) {
    if (!go) return nullptr;
    // An existing trigger comes back with the handlers it already has, so assigning a slot on it
    // replaces the former handler.
    if (EventTrigger* t = go->GetComponent<EventTrigger>()) return t;
    return go->AddComponent<EventTrigger>();
}

void EventTrigger::OnPointerClick(engine::PointerEventData& data) {
    // Read before the handlers run: one of them may change the data.
    const bool dragging = data.dragging;
    Call(onClick, data);
    if (!dragging) Call(onClickNoDrag, data);
    Call(onClickWithData, data);
}

void EventTrigger::OnPointerDown(engine::PointerEventData& data) { Call(onDown, data); }
void EventTrigger::OnPointerUp(engine::PointerEventData& data) { Call(onUp, data); }
void EventTrigger::OnPointerEnter(engine::PointerEventData& data) { Call(onEnter, data); }
void EventTrigger::OnPointerExit(engine::PointerEventData& data) { Call(onExit, data); }
void EventTrigger::OnDrag(engine::PointerEventData& data) { Call(onDrag, data); }
void EventTrigger::OnBeginDrag(engine::PointerEventData& data) { Call(onBeginDrag, data); }
void EventTrigger::OnEndDrag(engine::PointerEventData& data) { Call(onEndDrag, data); }

void EventTrigger::Selection(const VoidDelegate& slot, engine::BaseEventData& data) {
    if (!slot) return;
    // Saved so that a selection event raised from inside a handler gives the outer event back when
    // it ends.
    engine::BaseEventData* outer = selecting_;
    selecting_ = &data;
    try {
        slot();
    } catch (...) {
        // Without this, a throwing handler would leave selecting_ pointing at an event whose
        // handling is over.
        selecting_ = outer;
        throw;
    }
    selecting_ = outer;
}

void EventTrigger::OnSelect(engine::BaseEventData& data) { Selection(onSelect, data); }
void EventTrigger::OnUpdateSelected(engine::BaseEventData& data) { Selection(onUpdateSelect, data); }

void EventTrigger::OnMove(engine::AxisEventData& data) {
    // Unlike the pointer slots, this one also receives the object the trigger sits on.
    if (onMove) onMove(Owner(), &data);
}

// Like the other pass functions below, this is static and reads no slot: the event goes straight
// to the given callback, and an empty callback does nothing.
void EventTrigger::OnInitializePotentialDragPass(engine::PointerEventData* data, const PointerEventDelegate& callback) {
    if (callback) callback(data);
}
void EventTrigger::OnScrollPass(engine::PointerEventData* data, const PointerEventDelegate& callback) {
    if (callback) callback(data);
}
void EventTrigger::OnDropPass(engine::PointerEventData* data, const PointerEventDelegate& callback) {
    if (callback) callback(data);
}
void EventTrigger::OnDeselectPass(engine::BaseEventData* data, const BaseEventDelegate& callback) {
    if (callback) callback(data);
}
void EventTrigger::OnCancelPass(engine::BaseEventData* data, const BaseEventDelegate& callback) {
    if (callback) callback(data);
}
void EventTrigger::OnSubmitPass(engine::BaseEventData* data, const BaseEventDelegate& callback) {
    if (callback) callback(data);
}

}  // namespace CustomET
