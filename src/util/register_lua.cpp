// The shared utilities scripts use: the event dispatcher, with Lua functions as listeners.
#include <any>
#include <cstdint>
#include <string>

#include "engine/core/register_file.h"
#include "engine/luabind/component_class.h"
#include "engine/luabind/lua_state.h"
#include "util/event_dispatcher.h"

TORVANE_REGISTER_FILE();

namespace {

using engine::lua::LuaFunction;

// A listener made from a Lua function equals every other one made from the same function, so
// RemoveListener(name, fn) finds what AddListener(name, fn) added. nil is no callback: adding or
// removing it does nothing.
EventDispatcherDelegate LuaDelegate(const LuaFunction& fn) {
    return EventDispatcherDelegate(engine::lua::LuaState::From(fn.State()),
                                   reinterpret_cast<std::uintptr_t>(fn.Address()),
                                   [fn](const std::any& evtData) { fn.Call(evtData); });
}

const engine::Registrar kRegistration([] {
    engine::ComponentClass<EventDispatcher>("EventDispatcher")
        .Base<engine::Component>()
        .StaticProperty("Instance", &EventDispatcher::Instance)
        .Method("AddListener",
                [](EventDispatcher& d, const std::string& name, const LuaFunction& fn) {
                    if (fn) d.AddListener(name, LuaDelegate(fn));
                })
        .Method("RemoveListener",
                [](EventDispatcher& d, const std::string& name, const LuaFunction& fn) {
                    if (fn) d.RemoveListener(name, LuaDelegate(fn));
                })
        .Method("Dispatch", [](EventDispatcher& d, const std::string& name) { d.Dispatch(name); })
        .Method("Dispatch",
                [](EventDispatcher& d, const std::string& name, const std::any& evt) { d.Dispatch(name, evt); })
        .Method("HasEvent", &EventDispatcher::HasEvent)
        .Method("ListenerCount", [](const EventDispatcher& d, const std::string& name) {
            return static_cast<int>(d.ListenerCount(name));
        });
});

}  // namespace
