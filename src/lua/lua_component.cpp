/*
 * Ties a Lua table to a scene object and passes engine events on to it. Add builds the table in
 * code and attaches it at once; a component read from a file builds it in Awake, through
 * CreateFromScript. Both paths end in Attach, and later events look up their function by name in
 * the stored table. While no table is stored, those calls do nothing.
 */
#include "lua/lua_component.h"

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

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
    c->Attach(object, true);
    return object;
}

void LuaComponent::Attach(const LuaTable& object, bool enable) {
    engine::SceneObject* go = Owner();
    // Stored before any call, because CallLuaFunction returns at once while the member is empty.
    // The two fields below are set before Awake so that the script can already use them there.
    table = object;
    object.Set("gameObject", go);
    object.Set("transform", go->GetTransform());
    CallLuaFunction("Awake", object);
    // Activity is read after Awake, so a script whose Awake deactivates its object gets no
    // OnEnable here.
    if (enable && go->ActiveInHierarchy()) CallLuaFunction("OnEnable", object);
}

namespace {

// Deep enough for any real settings; deeper values arrive as nil rather than exhaust the stack.
constexpr int kMaxFieldDepth = 64;

// Leaves exactly one value on the stack on every path, which the caller's lua_setfield or
// lua_rawseti then pops.
void PushJson(lua_State* L, const nlohmann::json& v, int depth) {
    if (depth > kMaxFieldDepth || !lua_checkstack(L, 4)) {
        lua_pushnil(L);
    } else if (v.is_boolean()) {
        lua_pushboolean(L, v.get<bool>());
    } else if (v.is_number()) {
        // Integers pass through double as well, so whole numbers beyond 2^53 can lose digits.
        lua_pushnumber(L, v.get<double>());
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        lua_pushlstring(L, s.data(), s.size());
    } else if (v.is_array()) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            PushJson(L, v[i], depth + 1);
            // JSON counts from 0 and Lua from 1: ["a","b"] becomes t[1]="a", t[2]="b". A null
            // element leaves a hole.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    } else if (v.is_object()) {
        lua_createtable(L, 0, static_cast<int>(v.size()));
        for (auto it = v.begin(); it != v.end(); ++it) {
            PushJson(L, it.value(), depth + 1);
            lua_setfield(L, -2, it.key().c_str());
        }
    } else {
        lua_pushnil(L);
    }
}

}  // namespace

void LuaComponent::Awake() {
    // A component made by Add has no script name, so this leaves it alone.
    if (!table && !script.empty()) CreateFromScript();
}

void LuaComponent::CreateFromScript() {
    const std::string where = "LuaComponent on '" + Owner()->Name() + "' (script \"" + script + "\")";
    engine::lua::LuaState* lua = engine::lua::LuaState::Current();
    if (!lua) {
        engine::Log::Error(where + ": no Lua state is running, so no object is made");
        return;
    }
    LuaTable object;
    try {
        LuaTable cls(lua->Require(script));
        // A module that returns nothing makes Lua's require yield true, not a table; the global is
        // then tried.
        if (cls.Type() != LUA_TTABLE) cls = lua->GetTable(script);
        LuaFunction make = cls ? cls.GetMethod("new") : LuaFunction();
        if (!make) {
            engine::Log::Error(where + ": the script gives no class with a new");
            return;
        }
        object = LuaTable(make.Invoke<engine::lua::LuaRef>(cls));
        if (object.Type() != LUA_TTABLE) {
            engine::Log::Error(where + ": new made no table");
            return;
        }
    } catch (const std::exception& e) {
        engine::Log::Error(where + ": " + e.what());
        return;
    }
    // Anything but a JSON object is ignored. A field replaces the value new stored under the same
    // key, and a null clears it.
    if (tableFields && tableFields->is_object()) {
        lua_State* L = lua->L();
        object.Push(L);
        for (auto it = tableFields->begin(); it != tableFields->end(); ++it) {
            PushJson(L, it.value(), 1);
            lua_setfield(L, -2, it.key().c_str());
        }
        lua_pop(L, 1);
    }
    // The engine calls OnEnable itself right after this Awake.
    Attach(object, false);
}

LuaTable LuaComponent::Get(engine::SceneObject* go, const LuaTable& table) {
    if (!go || !table) return {};
    // The first match in component order wins. Only the direct metatable counts, so an object of a
    // derived class is not found by its base.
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
        // A reference, so the destructor empties the member itself, also while an exception
        // unwinds.
        LuaTable& t;
        ~Release() { t.Reset(); }
    } release{table};
    CallLuaFunction("OnDestroy", table);
}

bool LuaComponent::HandleMessage(std::string_view method, std::string_view) {
    if (method == "OnSpawn" || method == "OnDespawn") {
        CallLuaFunction(std::string(method), table);
        // Claimed even when the table lacks the function.
        return true;
    }
    return false;
}

bool LuaComponent::HandleAnimationEvent(std::string_view method, const engine::AnimationEvent& event) {
    // Other animation events take the message route, so one named "OnSpawn" also reaches the
    // table, without its text.
    if (method != "OnAnimationEvent") return HandleMessage(method, event.stringParameter);
    CallCompLuaFunc("OnAnimationEvent", table, event);
    return true;
}
