#pragma once
// Multicast notifications (engine::Event) as scripts see them: a handle with Add(fn) and
// Remove(fn). A Lua function added is held by reference until it is removed, the state closes,
// or the owner of the notification is destroyed (RefreshDelegates then forgets it).
//
//   LaunchManager.ShowUi:Add(onShow)
//   LaunchManager.ShowUi:Remove(onShow)
//
// A listener whose script raises an error is logged and the others are still called.
//
// A notification raised on another thread (engine::ConcurrentEvent from a worker) never runs
// Lua there: the call is handed to the main-thread queue and made at the start of the next
// frame, with copies of the arguments.

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "engine/core/event.h"
#include "engine/core/main_thread_queue.h"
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

namespace detail {
template <typename Handler>
struct LuaListener;
// One listener's script error is its own: it is logged (the message starts with the script
// location) and the notification goes on to the listeners after it.
void LogListenerError(const LuaException& e);

template <typename... Args>
struct LuaListener<std::function<void(Args...)>> {
    template <typename... V>
    static void CallLogged(const LuaFunction& fn, const V&... v) {
        try {
            fn.Call(v...);
        } catch (const LuaException& e) {
            LogListenerError(e);
        }
    }
    static std::function<void(Args...)> Make(const LuaFunction& fn) {
        return [fn](Args... a) {
            if (fn.OnStateThread()) {
                CallLogged(fn, a...);
                return;
            }
            MainThreadQueue::Shared().Post([fn, values = std::make_tuple(std::decay_t<Args>(a)...)] {
                std::apply([&fn](const auto&... v) { CallLogged(fn, v...); }, values);
            });
        };
    }
};
}  // namespace detail

// E: engine::Event<Args...> or engine::ConcurrentEvent<Args...>.
template <typename E>
EventHandle MakeEventHandle(E* event, std::shared_ptr<engine::detail::Life> owner, std::string name) {
    EventHandle h;
    h.event = event;
    h.add = [](void* e, const LuaFunction& fn) -> ListenerId {
        return static_cast<E*>(e)->Add(detail::LuaListener<typename E::Handler>::Make(fn));
    };
    h.remove = [](void* e, ListenerId id) { static_cast<E*>(e)->Remove(id); };
    h.count = [](void* e) { return static_cast<E*>(e)->Count(); };
    h.owner = std::move(owner);
    h.name = std::move(name);
    return h;
}

}  // namespace engine::lua
