/*
 * Keeps the factories for state behaviours by type name; registering a name again replaces its
 * factory.
 */
#include "engine/anim/state_machine_behaviour.h"

#include <map>

namespace engine {

namespace {
// Built on first use, so registrations made during static initialisation find the map ready.
std::map<std::string, StateBehaviourTypes::Factory, std::less<>>& Types() {
    static std::map<std::string, StateBehaviourTypes::Factory, std::less<>> types;
    return types;
}
}  // namespace

void StateBehaviourTypes::Register(std::string type, Factory factory) { Types()[std::move(type)] = std::move(factory); }

const StateBehaviourTypes::Factory* StateBehaviourTypes::Find(std::string_view type) {
    auto& types = Types();
    auto it = types.find(type);
    // Points into the map; adding other types does not move it.
    return it == types.end() ? nullptr : &it->second;
}

}  // namespace engine
