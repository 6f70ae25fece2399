#include "lua/lua_component.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

using engine::lua::LuaFunction;
using engine::lua::LuaTable;

LuaTable LuaComponent::Add(engine::SceneObject* go, const LuaTable& tableClass) {
    if (!go || !tableClass) return {};
    LuaFunction make = tableClass.GetMethod("new");
    if (!make) return {};
    LuaTable object(make.Invoke<engine::lua::LuaRef>(tableClass));
    if (object.Type() != LUA_TTABLE) return {};
    // Attaching runs the engine's own enable notification before the table is in place: it
    // calls nothing, and the OnEnable below is the first the script sees.
    LuaComponent* c = go->AddComponent<LuaComponent>();
    c->table = object;
    object.Set("gameObject", go);
    object.Set("transform", go->GetTransform());
    c->CallLuaFunction("Awake", object);
    if (go->ActiveInHierarchy()) c->CallLuaFunction("OnEnable", object);
    return object;
}

LuaTable LuaComponent::Get(engine::SceneObject* go, const LuaTable& table) {
    if (!go || !table) return {};
    for (LuaComponent* c : go->GetComponents<LuaComponent>()) {
        if (!c->table) continue;
        // The class is the object's metatable: compared as the same table.
        if (c->table.GetMetatable() == table) return c->table;
    }
    return {};
}

void LuaComponent::CallLuaFunction(const std::string& funcName, const LuaTable& tab) {
    if (!table) return;
    LuaFunction fn = table.GetMethod(funcName);
    if (fn) fn.Call(tab);
}

void LuaComponent::OnEnable() { CallLuaFunction("OnEnable", table); }

void LuaComponent::OnDisable() { CallLuaFunction("OnDisable", table); }

void LuaComponent::Start() { CallLuaFunction("Start", table); }

void LuaComponent::OnDestroy() {
    // The table goes even when its OnDestroy fails.
    struct Release {
        LuaTable& t;
        ~Release() { t.Reset(); }
    } release{table};
    CallLuaFunction("OnDestroy", table);
}

bool LuaComponent::HandleMessage(std::string_view method, std::string_view) {
    if (method == "OnSpawn" || method == "OnDespawn") {
        CallLuaFunction(std::string(method), table);
        return true;
    }
    return false;
}

bool LuaComponent::HandleAnimationEvent(std::string_view method, const engine::AnimationEvent& event) {
    if (method != "OnAnimationEvent") return HandleMessage(method, event.stringParameter);
    CallCompLuaFunc("OnAnimationEvent", table, event);
    return true;
}
