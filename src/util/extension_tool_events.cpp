// ExtensionTool's pointer-handler setters, over the object's EventTrigger.
#include "util/event_trigger.h"
#include "util/extension_tool.h"

namespace CustomET {
namespace {

using PointerSlot = EventTrigger::PointerEventDelegate EventTrigger::*;
using VoidSlot = EventTrigger::VoidDelegate EventTrigger::*;

// Picks the object that a by-name setter works on. With o named "Panel", the name "Panel" gives o
// itself without any search, even if a descendant has the same name, while "Close" goes to
// FindChildByName. A null o comes straight back as null.
engine::SceneObject* Target(engine::SceneObject* o, std::string_view childName) {
    if (!o || o->Name() == childName) return o;
    return ExtensionTool::FindChildByName(o, childName);
}

// The slot argument is a pointer to member, so one body serves every pointer event. The callback
// goes into the slot as it is, which means an empty one leaves the slot empty, and assignment
// drops the previous handler instead of chaining to it. Nothing is stored when Get yields no
// trigger.
void SetPointer(engine::SceneObject* o, PointerSlot slot, ExtensionTool::PointerCallback callback) {
    if (EventTrigger* t = EventTrigger::Get(o)) t->*slot = std::move(callback);
}

// Selection slots take no argument, unlike the pointer slots, so the callback cannot be stored
// directly and is wrapped in a closure that supplies the event.
void SetSelection(engine::SceneObject* o, VoidSlot slot, ExtensionTool::BaseCallback callback) {
    EventTrigger* t = EventTrigger::Get(o);
    if (!t) return;
    // An empty callback has to be caught before wrapping: the closure around it would count as a
    // set handler, and calling the empty function inside would throw std::bad_function_call.
    if (!callback) {
        t->*slot = nullptr;
        return;
    }
    // The closure is kept in a slot of the trigger it refers to, so it holds a Ref and tests it on
    // each call instead of relying on the raw pointer.
    engine::Ref<EventTrigger> self(t);
    // The event is fetched when the handler runs, not when it is registered, so one closure serves
    // successive selections. The callback must accept null, which it gets when the Ref is empty.
    t->*slot = [self, callback = std::move(callback)] {
        callback(self ? self.Get()->CurrentSelectionEvent() : nullptr);
    };
}

}  // namespace

void ExtensionTool::SetClickEventListener(engine::SceneObject* o, PointerCallback callback) {
    SetPointer(o, &EventTrigger::onClick, std::move(callback));
}
void ExtensionTool::SetDownEventListener(engine::SceneObject* o, PointerCallback callback) {
    SetPointer(o, &EventTrigger::onDown, std::move(callback));
}
void ExtensionTool::SetUpEventListener(engine::SceneObject* o, PointerCallback callback) {
    SetPointer(o, &EventTrigger::onUp, std::move(callback));
}
void ExtensionTool::SetEnterEventListener(engine::SceneObject* o, PointerCallback callback) {
    SetPointer(o, &EventTrigger::onEnter, std::move(callback));
}
void ExtensionTool::SetExitEventListener(engine::SceneObject* o, PointerCallback callback) {
    SetPointer(o, &EventTrigger::onExit, std::move(callback));
}
void ExtensionTool::SetSelectEventListener(engine::SceneObject* o, BaseCallback callback) {
    SetSelection(o, &EventTrigger::onSelect, std::move(callback));
}
void ExtensionTool::SetUpdateSelectEventListener(engine::SceneObject* o, BaseCallback callback) {
    SetSelection(o, &EventTrigger::onUpdateSelect, std::move(callback));
}

// The object is resolved once, at registration; a later rename does not move the handler. The
// returned object is the one that was handed to the two-argument form, so a caller can pass it
// there again with an empty callback to clear the slot without another search.
engine::SceneObject* ExtensionTool::SetClickEventListener(engine::SceneObject* o, std::string_view childName,
                                                          PointerCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetClickEventListener(target, std::move(callback));
    return target;
}
engine::SceneObject* ExtensionTool::SetDownEventListener(engine::SceneObject* o, std::string_view childName,
                                                         PointerCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetDownEventListener(target, std::move(callback));
    return target;
}
engine::SceneObject* ExtensionTool::SetUpEventListener(engine::SceneObject* o, std::string_view childName,
                                                       PointerCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetUpEventListener(target, std::move(callback));
    return target;
}
engine::SceneObject* ExtensionTool::SetEnterEventListener(engine::SceneObject* o, std::string_view childName,
                                                          PointerCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetEnterEventListener(target, std::move(callback));
    return target;
}
engine::SceneObject* ExtensionTool::SetExitEventListener(engine::SceneObject* o, std::string_view childName,
                                                         PointerCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetExitEventListener(target, std::move(callback));
    return target;
}
// Goes through the two-argument form, so the callback is wrapped exactly once, with the resolved
// object's trigger and not that of o.
engine::SceneObject* ExtensionTool::SetSelectEventListener(engine::SceneObject* o, std::string_view childName,
                                                           BaseCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetSelectEventListener(target, std::move(callback));
    return target;
}
engine::SceneObject* ExtensionTool::SetUpdateSelectEventListener(engine::SceneObject* o, std::string_view childName,
                                                                 BaseCallback callback) {
    engine::SceneObject* target = Target(o, childName);
    SetUpdateSelectEventListener(target, std::move(callback));
    return target;
}

}  // namespace CustomET
