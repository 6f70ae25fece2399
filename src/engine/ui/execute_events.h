#pragma once
// Sending one event to the components of an object that take it.
//   Execute<H>(o, fn)           every enabled component of `o` deriving from H, in order
//   GetEventHandler<H>(o)       `o` or its nearest parent with such a component, or null
//   ExecuteHierarchy<H>(o, fn)  Execute on GetEventHandler; returns the object that took it
// A handler that throws is logged and the others still get the event.

#include <exception>
#include <string>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"
#include "engine/ui/event_handlers.h"

namespace engine {

template <typename H>
bool HasHandler(const SceneObject* o) {
    if (!o || !o->ActiveInHierarchy()) return false;
    for (const auto& c : o->Components()) {
        if (c->Alive() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    }
    return false;
}

template <typename H, typename Fn>
bool Execute(SceneObject* o, Fn&& fn) {
    if (!o || !o->ActiveInHierarchy()) return false;
    bool handled = false;
    // A handler may add components; walk by index over what is there now.
    const std::size_t count = o->Components().size();
    for (std::size_t i = 0; i < count && i < o->Components().size(); ++i) {
        Component* c = o->Components()[i].get();
        if (!c->Alive() || !c->IsActiveAndEnabled()) continue;
        H* h = dynamic_cast<H*>(c);
        if (!h) continue;
        handled = true;
        try {
            fn(*h);
        } catch (const std::exception& e) {
            Log::Exception(std::string("UI event handler on ") + o->Name() + " failed: " + e.what());
        }
    }
    return handled;
}

template <typename H>
SceneObject* GetEventHandler(SceneObject* o) {
    for (; o; o = o->Parent()) {
        if (HasHandler<H>(o)) return o;
    }
    return nullptr;
}

template <typename H, typename Fn>
SceneObject* ExecuteHierarchy(SceneObject* o, Fn&& fn) {
    SceneObject* target = GetEventHandler<H>(o);
    if (target) Execute<H>(target, fn);
    return target;
}

}  // namespace engine
