#pragma once
// Multicast notifications (engine::Event) as scripts see them: a handle with Add(fn) and
// Remove(fn). A Lua function added is held by reference until it is removed, the state closes,
// or the owner of the notification is destroyed (RefreshDelegates then forgets it).
//
//   LaunchManager.ShowUi:Add(onShow)
//   LaunchManager.ShowUi:Remove(onShow)

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/luabind/convert.h"

namespace engine::lua {

struct EventHandle {
    void* event = nullptr;
    ListenerId (*add)(void* event, const LuaFunction& fn) = nullptr;
    void (*remove)(void* event, ListenerId id) = nullptr;
    std::size_t (*count)(void* event) = nullptr;
    std::shared_ptr<engine::detail::Life> owner;  // null for process-wide notifications
    std::string name;

    bool OwnerGone() const { return owner && !owner->alive; }
};

template <typename... Args>
EventHandle MakeEventHandle(Event<Args...>* event, std::shared_ptr<engine::detail::Life> owner, std::string name) {
    EventHandle h;
    h.event = event;
    h.add = [](void* e, const LuaFunction& fn) -> ListenerId {
        return static_cast<Event<Args...>*>(e)->Add([fn](Args... a) { fn.Call(a...); });
    };
    h.remove = [](void* e, ListenerId id) { static_cast<Event<Args...>*>(e)->Remove(id); };
    h.count = [](void* e) { return static_cast<Event<Args...>*>(e)->Count(); };
    h.owner = std::move(owner);
    h.name = std::move(name);
    return h;
}

}  // namespace engine::lua
