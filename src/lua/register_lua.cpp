// The Lua host's component types for scripts and files: LuaComponent and LuaMgr.
#include <nlohmann/json.hpp>
#include "engine/core/register_file.h"

#include "engine/luabind/component_class.h"
#include "lua/lua_component.h"
#include "lua/lua_mgr.h"
#include "lua/lua_state_machine_behaviour.h"

TORVANE_REGISTER_FILE();

namespace {

// comp:CallCompLuaFunc(name, ...) with the arguments as given; comp:CallCompLuaFuncPass(...).
int CallCompLuaFunc(lua_State* L) {
    {
        // No C++ object may live across the call below: a Lua error unwinds through here.
        LuaComponent* self = engine::lua::Convert<LuaComponent>::GetSelf(L, 1);
        // A component without a table ignores the call and gives the script no results.
        if (!self->table) return 0;
        engine::lua::LuaFunction fn = self->table.GetMethod(engine::lua::Get<std::string>(L, 2));
        if (!fn) return 0;
        // The pushed function stays on the Lua stack, so it outlives `fn`, which is destroyed at
        // the end of this block.
        fn.Push(L);
    }
    // Moves the function below its arguments, as lua_call expects. For comp:CallCompLuaFunc("Hit",
    // 5, 6) the stack goes from comp, "Hit", 5, 6, fn to comp, "Hit", fn, 5, 6; the top is 5, so 5
    // - 3 = 2 arguments are passed.
    lua_insert(L, 3);
    lua_call(L, lua_gettop(L) - 3, 0);
    return 0;
}

int CallCompLuaFuncPass(lua_State* L) {
    LuaComponent* self = engine::lua::Convert<LuaComponent>::GetSelf(L, 1);
    if (self->table) self->table.GetMethod(engine::lua::Get<std::string>(L, 2));
    return 0;
}

// Controllers name the behaviour by its type.
const bool kBehaviourType = [] {
    engine::StateBehaviourTypes::Register("LuaStateMachineBehaviour", &LuaStateMachineBehaviour::FromDescription);
    // The value only gives the constant an initialiser, which makes the registration above run
    // during static initialisation.
    return true;
}();

const engine::Registrar kRegistration([] {
    using engine::ComponentClass;
    // "table" appears twice with different meanings: the content field is the JSON kept in
    // `tableFields`, an empty object when none is set, while the property gives scripts the
    // component's Lua table.
    ComponentClass<LuaComponent>("LuaComponent")
        .Base<engine::Component>()
        .ContentField("script", &LuaComponent::script)
        .ContentField(
            "table", [](const LuaComponent& c) { return c.tableFields ? *c.tableFields : engine::Json::object(); },
            [](LuaComponent& c, const engine::Json& fields) {
                // Setting the field swaps in a new shared object, so a holder of the previous one
                // keeps it unchanged.
                c.tableFields = std::make_shared<const engine::Json>(fields);
            })
        .Function("Add", &LuaComponent::Add)
        .Function("Get", &LuaComponent::Get)
        .RawMethod("CallCompLuaFunc", CallCompLuaFunc)
        .RawMethod("CallCompLuaFuncPass", CallCompLuaFuncPass)
        .Method("CallLuaFunction", &LuaComponent::CallLuaFunction)
        .Property("table", [](const LuaComponent& c) { return c.table; });

    ComponentClass<LuaMgr>("LuaMgr")
        .Base<engine::Component>()
        .StaticProperty("Instance", &LuaMgr::Instance)
        .Field("StartLua", &LuaMgr::StartLua)
        .Property("Started", &LuaMgr::Started);
});

}  // namespace
