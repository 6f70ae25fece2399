// The event data the pointer event system hands its handlers, as scripts read it in a handler
// (a trigger's callback, say). Fields a handler may change are writable; the objects the event
// concerns are read-only.
#include "engine/core/register_file.h"
#include "engine/luabind/class_builder.h"
#include "engine/ui/event_data.h"

// Describes three event classes and two enums to the script binding, in one function handed to a
// Registrar. Pointer and axis events both name BaseEventData as their base, so its selectedObject
// is declared once and not repeated on them. The getter lambdas return by value, so a handler is
// given a copy of a position or delta and not the event's own member.
TORVANE_REGISTER_FILE();

namespace engine {
namespace {

// Unwraps the reference, so the four object properties of PointerEventData give the binding a
// plain SceneObject pointer and not the Ref itself.
SceneObject* Obj(const Ref<SceneObject>& r) { return r.Get(); }

const Registrar kRegistration([] {
    using lua::Class;
    // Left and Right also occur in MoveDirection below; the registered enum name is what keeps the
    // two sets apart.
    lua::Enum<PointerEventData::InputButton>("InputButton")
        .Value("Left", PointerEventData::InputButton::Left)
        .Value("Right", PointerEventData::InputButton::Right)
        .Value("Middle", PointerEventData::InputButton::Middle);
    lua::Enum<MoveDirection>("MoveDirection")
        .Value("Left", MoveDirection::Left)
        .Value("Up", MoveDirection::Up)
        .Value("Right", MoveDirection::Right)
        .Value("Down", MoveDirection::Down)
        .Value("None", MoveDirection::None);

    Class<BaseEventData>("BaseEventData").Property("selectedObject", [](const BaseEventData& d) {
        return d.selectedObject;
    });
    // A Property given just a getter cannot be assigned. The two flags are bound as Fields by
    // member pointer, so a script's write lands in the event itself; binding another member that
    // way opens it to writes too.
    Class<PointerEventData>("PointerEventData")
        .Base<BaseEventData>()
        .Property("pointerId", [](const PointerEventData& d) { return d.pointerId; })
        .Property("button", [](const PointerEventData& d) { return d.button; })
        .Property("position", [](const PointerEventData& d) { return d.position; })
        .Property("delta", [](const PointerEventData& d) { return d.delta; })
        .Property("pressPosition", [](const PointerEventData& d) { return d.pressPosition; })
        .Property("scrollDelta", [](const PointerEventData& d) { return d.scrollDelta; })
        .Property("clickTime", [](const PointerEventData& d) { return d.clickTime; })
        .Property("clickCount", [](const PointerEventData& d) { return d.clickCount; })
        .Property("dragging", [](const PointerEventData& d) { return d.dragging; })
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("pointerEnter", [](const PointerEventData& d) { return Obj(d.pointerEnter); })
        .Property("pointerPress", [](const PointerEventData& d) { return Obj(d.pointerPress); })
        .Property("rawPointerPress", [](const PointerEventData& d) { return Obj(d.rawPointerPress); })
        .Property("pointerDrag", [](const PointerEventData& d) { return Obj(d.pointerDrag); })
        .Method("IsPointerMoving", &PointerEventData::IsPointerMoving);
    Class<AxisEventData>("AxisEventData")
        .Base<BaseEventData>()
        .Property("moveVector", [](const AxisEventData& d) { return d.moveVector; })
        .Property("moveDir", [](const AxisEventData& d) { return d.moveDir; });
});

}  // namespace
}  // namespace engine
