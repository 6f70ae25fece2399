#pragma once
// LuaComponent: a scene object's behaviour given by a Lua object (a table made by a script
// class's new). The object's life-cycle events call the table's functions of the same name with
// the table as the only argument: Awake and OnEnable right after Add attached it (OnEnable only
// when the object is active), OnEnable / OnDisable whenever the component's state changes,
// Start before the first frame, OnDestroy when it goes (then the table is let go). The entry
// points "OnSpawn" and "OnDespawn" arrive as messages by name; an animation event named
// "OnAnimationEvent" calls the table's function of that name with the event as a second
// argument (an AnimationEvent: its text, number, whole-number and object arguments, its state). A function the table lacks is skipped; a
// script error reaches the engine loop, which logs it.
//
//   local Door = class()           -- any script class with a new(cls) that returns the object
//   local door = LuaComponent.Add(go, Door)
//   assert(LuaComponent.Get(go, Door) == door)
//
// A prefab or scene file names the class by its script instead, and may give the new object's
// first field values (numbers, texts, booleans, arrays and objects as tables):
//
//   {"type": "LuaComponent", "fields": {"script": "UI.MenuPanel", "table": {"title": "Menu"}}}
//
// The script is required in the running Lua state when the component wakes (its result, or
// else the global of that dotted name, is the class); the fields are set after new and before
// the object's Awake. A script that cannot be found or makes no object is logged, and the
// component stays without a table.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/anim/animation_event.h"
#include "engine/core/component.h"
#include "engine/luabind/lua_state.h"

class LuaComponent : public engine::Component {
public:
    engine::lua::LuaTable table;
    // From a file: the class's script and the table's first field values (a JSON object).
    std::string script;
    std::shared_ptr<const nlohmann::json> tableFields;

    // A new object of `tableClass` (tableClass:new()) on `go`; empty when the class has no new or
    // it made no table (then no component is added).
    static engine::lua::LuaTable Add(engine::SceneObject* go, const engine::lua::LuaTable& tableClass);
    // The object on `go` whose class (metatable) is `table`; empty when none.
    static engine::lua::LuaTable Get(engine::SceneObject* go, const engine::lua::LuaTable& table);

    // When the table and its function exist: the function with the arguments (and, for
    // CallLuaFunction, the one argument `tab`). The Pass form looks it up and calls nothing.
    template <typename... A>
    void CallCompLuaFunc(const std::string& funcName, const A&... args);
    template <typename... A>
    void CallCompLuaFuncPass(const std::string& funcName, const A&... args);
    void CallLuaFunction(const std::string& funcName, const engine::lua::LuaTable& tab);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    bool HandleMessage(std::string_view method, std::string_view argument) override;
    bool HandleAnimationEvent(std::string_view method, const engine::AnimationEvent& event) override;

private:
    // Puts `object` in place on this component's object and calls its Awake (and OnEnable when
    // the object is active and `enable` is set).
    void Attach(const engine::lua::LuaTable& object, bool enable);
    void CreateFromScript();
};

template <typename... A>
void LuaComponent::CallCompLuaFunc(const std::string& funcName, const A&... args) {
    if (!table) return;
    engine::lua::LuaFunction fn = table.GetMethod(funcName);
    if (fn) fn.Call(args...);
}

template <typename... A>
void LuaComponent::CallCompLuaFuncPass(const std::string& funcName, const A&...) {
    if (!table) return;
    engine::lua::LuaFunction fn = table.GetMethod(funcName);
    fn.Reset();
}
