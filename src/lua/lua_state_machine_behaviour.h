#pragma once
// LuaStateMachineBehaviour: a state behaviour whose handlers are a Lua table. On the first
// entry of its state the script file `script` runs in the Lua manager's state and its first
// result becomes the handler table; the `injections` are copied into it by name and its
// OnStateEnter / OnStateUpdate are looked up once. Every entry then calls
// OnStateEnter(self, stateMachine, stateInfo, layerIndex), every update of the state
// OnStateUpdate with the same arguments. Exits are not forwarded. A missing handler is skipped;
// with an empty `script` nothing is called.
//
// In a controller file:
//   {"type": "LuaStateMachineBehaviour", "script": "Anim/DoorState",
//    "injections": [{"name": "speed", "int": 3}, {"name": "sound", "text": "creak"},
//                   {"name": "ease", "curve": [[0, 0], [1, 1]]}]}

#include <string>

#include "engine/anim/state_machine_behaviour.h"
#include "engine/luabind/lua_state.h"
#include "util/generic_list.h"

class LuaStateMachineBehaviour : public engine::StateMachineBehaviour {
public:
    std::string script;
    GenericList injections;
    engine::lua::LuaTable self;
    engine::lua::LuaFunction enterFunc;
    engine::lua::LuaFunction updateFunc;

    // From a controller file's behaviour description; nullptr with the reason in `error`.
    static std::unique_ptr<engine::StateMachineBehaviour> FromDescription(const nlohmann::json& fields,
                                                                          std::string& error);

    void OnStateEnter(engine::AnimStateMachine& animator, const engine::AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(engine::AnimStateMachine& animator, const engine::AnimatorStateInfo& info, int layer) override;

private:
    void MakeTable();
};
