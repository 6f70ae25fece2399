#pragma once
// Multicast notifications (engine::Event) as scripts see them: a handle with Add(fn),
// Remove(fn), Count() and Raise(args...). A Lua function added is held by reference until it is removed, the state closes,
// or the owner of the notification is destroyed (RefreshDelegates then forgets it).
//
//   LaunchManager.ShowUi:Add(onShow)
//   LaunchManager.ShowUi:Remove(onShow)
//   LaunchManager.ShowUi:Raise(LAUNCH_STYLE.RETRY)
//
// A listener whose script raises an error is logged and the others are still called.
//
// A notification raised on another thread (engine::ConcurrentEvent from a worker) never runs
// Lua there: the call is handed to the main-thread queue and made at the start of the next
// frame, with copies of the arguments.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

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
    // Reads the notification's arguments from the Lua stack, from index `first` on, and raises
    // it; a wrong count or type throws (the call becomes a Lua error naming the member).
    void (*raise)(void* event, lua_State* L, int first) = nullptr;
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

template <typename Handler>
struct LuaRaise;
template <typename... Args>
struct LuaRaise<std::function<void(Args...)>> {
    template <typename E>
    static void Raise(E& event, lua_State* L, int first) {
        // Trailing nils are absent arguments, as everywhere in the binding.
        int last = lua_gettop(L);
        while (last >= first && lua_isnil(L, last)) --last;
        const int given = last - first + 1;
        if (given > static_cast<int>(sizeof...(Args)))
            throw std::invalid_argument(std::to_string(sizeof...(Args)) + " argument(s) expected, " +
                                        std::to_string(given) + " given");
        Call(event, L, first, std::index_sequence_for<Args...>{});
    }

private:
    template <typename E, std::size_t... I>
    static void Call(E& event, [[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
        // Read in order before the raise: a bad argument raises nothing.
        [[maybe_unused]] std::tuple<std::decay_t<Args>...> values{
            lua::Get<std::decay_t<Args>>(L, first + static_cast<int>(I))...};
        event.Raise(std::get<I>(values)...);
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
    h.raise = [](void* e, lua_State* L, int first) {
        detail::LuaRaise<typename E::Handler>::Raise(*static_cast<E*>(e), L, first);
    };
    h.owner = std::move(owner);
    h.name = std::move(name);
    return h;
}

}  // namespace engine::lua
