#pragma once
// The events a component can take from the pointer event system: a component that derives
// from a handler gets that event. An event goes to the nearest object, from the one hit up
// through its parents, that has an enabled component taking it (enter and exit go to each
// object the pointer comes into or leaves).

#include "engine/ui/event_data.h"

namespace engine {

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& data) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& data) = 0;
};
struct IUpdateSelectedHandler {
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& data) = 0;
};
struct IMoveHandler {
    virtual ~IMoveHandler() = default;
    virtual void OnMove(AxisEventData& data) = 0;
};
struct ISubmitHandler {
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(BaseEventData& data) = 0;
};
struct ICancelHandler {
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(BaseEventData& data) = 0;
};

}  // namespace engine
