// CustomET.EventTrigger for scripts and files: Get and every handler slot. A slot is set with a
// function and cleared with nil.
#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "util/event_trigger.h"

// Publishes EventTrigger to scripts as a component class through the callback given to
// kRegistration. Each handler member becomes a readable and writable property by way of Slot,
// while Get and the Pass functions are bound as callable functions. A script therefore assigns its
// handlers on a trigger object, and the property setter stores them straight in the C++ member.
TORVANE_REGISTER_FILE();

namespace {

using CustomET::EventTrigger;

// D is deduced from the member pointer, so one template serves slots whose handlers have different
// signatures.
template <typename D>
void Slot(engine::ComponentClassBuilder<EventTrigger>& c, const char* name, D EventTrigger::*slot) {
    // Both lambdas capture the member pointer by value, because they are used after Slot has
    // returned. Reading yields a copy of the handler, and writing replaces the previous one rather
    // than adding to it.
    c.Property(
        name, [slot](const EventTrigger& t) { return t.*slot; },
        [slot](EventTrigger& t, D fn) { t.*slot = std::move(fn); });
}

const engine::Registrar kRegistration([] {
    auto c = engine::ComponentClass<EventTrigger>("CustomET.EventTrigger");
    c.Base<engine::Component>().Function("Get", &EventTrigger::Get);
    Slot(c, "onClick", &EventTrigger::onClick);
    Slot(c, "onClickNoDrag", &EventTrigger::onClickNoDrag);
    Slot(c, "onClickWithData", &EventTrigger::onClickWithData);
    Slot(c, "onDown", &EventTrigger::onDown);
    Slot(c, "onUp", &EventTrigger::onUp);
    Slot(c, "onEnter", &EventTrigger::onEnter);
    Slot(c, "onExit", &EventTrigger::onExit);
    Slot(c, "onDrag", &EventTrigger::onDrag);
    Slot(c, "onBeginDrag", &EventTrigger::onBeginDrag);
    Slot(c, "onEndDrag", &EventTrigger::onEndDrag);
    Slot(c, "onSelect", &EventTrigger::onSelect);
    Slot(c, "onUpdateSelect", &EventTrigger::onUpdateSelect);
    Slot(c, "onMove", &EventTrigger::onMove);
    c.Function("OnInitializePotentialDragPass", &EventTrigger::OnInitializePotentialDragPass)
        .Function("OnScrollPass", &EventTrigger::OnScrollPass)
        .Function("OnDropPass", &EventTrigger::OnDropPass)
        .Function("OnDeselectPass", &EventTrigger::OnDeselectPass)
        .Function("OnCancelPass", &EventTrigger::OnCancelPass)
        .Function("OnSubmitPass", &EventTrigger::OnSubmitPass);
});

}  // namespace
