#pragma once
// CustomET::EventTrigger: one settable handler per pointer and selection event, so scripts and
// components react to events on any UI object without a component of their own.
//
//   auto* t = CustomET::EventTrigger::Get(button);   // adds one when there is none
//   t->onClick = [](engine::PointerEventData* e) { ... };
//
// A click calls onClick, then onClickNoDrag unless the pointer was dragging, then
// onClickWithData, each with the same event. An empty slot makes its event a no-op. The trigger
// takes only these events; scroll, drop, deselect, submit, cancel and initialize-potential-drag
// go on to the parents as if it were not there (the *Pass operations hand such an event to a
// callback of the caller's choice).

#include <functional>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/ui/event_data.h"
#include "engine/ui/event_handlers.h"

namespace CustomET {

class EventTrigger : public engine::Component,
                     public engine::IPointerClickHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IDragHandler,
                     public engine::IBeginDragHandler,
                     public engine::IEndDragHandler,
                     public engine::ISelectHandler,
                     public engine::IUpdateSelectedHandler,
                     public engine::IMoveHandler {
public:
    using PointerEventDelegate = std::function<void(engine::PointerEventData*)>;
    using VoidDelegate = std::function<void()>;
    using AxisEventDelegate = std::function<void(engine::SceneObject*, engine::AxisEventData*)>;
    using BaseEventDelegate = std::function<void(engine::BaseEventData*)>;

    PointerEventDelegate onClick, onClickNoDrag, onClickWithData;
    PointerEventDelegate onDown, onUp, onEnter, onExit;
    PointerEventDelegate onDrag, onBeginDrag, onEndDrag;
    VoidDelegate onSelect, onUpdateSelect;
    AxisEventDelegate onMove;

    // The trigger on `go`, added when it has none; null for no object.
    static EventTrigger* Get(engine::SceneObject* go);

    // The selection event being handled, while onSelect or onUpdateSelect runs (else null).
    engine::BaseEventData* CurrentSelectionEvent() const { return selecting_; }

    void OnPointerClick(engine::PointerEventData& data) override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerEnter(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    void OnSelect(engine::BaseEventData& data) override;
    void OnUpdateSelected(engine::BaseEventData& data) override;
    void OnMove(engine::AxisEventData& data) override;

    static void OnInitializePotentialDragPass(engine::PointerEventData* data, const PointerEventDelegate& callback);
    static void OnScrollPass(engine::PointerEventData* data, const PointerEventDelegate& callback);
    static void OnDropPass(engine::PointerEventData* data, const PointerEventDelegate& callback);
    static void OnDeselectPass(engine::BaseEventData* data, const BaseEventDelegate& callback);
    static void OnCancelPass(engine::BaseEventData* data, const BaseEventDelegate& callback);
    static void OnSubmitPass(engine::BaseEventData* data, const BaseEventDelegate& callback);

private:
    void Selection(const VoidDelegate& slot, engine::BaseEventData& data);

    engine::BaseEventData* selecting_ = nullptr;
};

}  // namespace CustomET
