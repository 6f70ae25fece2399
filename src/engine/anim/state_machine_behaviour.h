#pragma once
// StateMachineBehaviour: code attached to states of a controller. Each state machine makes its
// own behaviours of each state from the controller's descriptions, by type name through the
// registry below (areas register their types from their register_*.cpp):
//
//   engine::StateBehaviourTypes::Register("LuaStateMachineBehaviour",
//       [](const nlohmann::json& fields, std::string& error) -> std::unique_ptr<StateMachineBehaviour> {...});
//
// OnStateEnter runs when the state starts playing (a transition into it starts, or Play),
// OnStateUpdate on every advance of the machine while it plays, OnStateExit when it stops.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/anim/animator_state_info.h"

namespace engine {

class AnimStateMachine;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(AnimStateMachine& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
    virtual void OnStateUpdate(AnimStateMachine& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
    virtual void OnStateExit(AnimStateMachine& /*animator*/, const AnimatorStateInfo& /*info*/, int /*layer*/) {}
};

class StateBehaviourTypes {
public:
    // Makes a behaviour from its description (the JSON object with "type" and its fields); a
    // problem goes into `error` with nullptr returned.
    using Factory =
        std::function<std::unique_ptr<StateMachineBehaviour>(const nlohmann::json& fields, std::string& error)>;
    static void Register(std::string type, Factory factory);
    static const Factory* Find(std::string_view type);
};

}  // namespace engine
