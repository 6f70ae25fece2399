/*
 * Turns a JSON description into a behaviour and later connects that behaviour to Lua.
 * FromDescription checks the fields and sorts the injected values into one list per type, which
 * needs no Lua state yet. MakeTable, called from OnStateEnter while `self` is empty, runs the
 * script, fills its table from those lists and keeps the two handlers. OnStateUpdate uses only
 * what that step left behind, so an entry has to come before an update can reach Lua.
 */
#include "lua/lua_state_machine_behaviour.h"

#include <any>

#include "engine/anim/anim_state_machine.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "lua/lua_mgr.h"

// Both fields are optional: an empty object gives a behaviour with no script and no injections. On
// an error the half-filled behaviour is freed with `b`, so the caller gets either a complete one
// or nullptr.
std::unique_ptr<engine::StateMachineBehaviour> LuaStateMachineBehaviour::FromDescription(const nlohmann::json& f,
                                                                                         std::string& error) {
    auto b = std::make_unique<LuaStateMachineBehaviour>();
    if (auto s = f.find("script"); s != f.end()) {
        if (!s->is_string()) {
            error = "\"script\" expects a script name";
            return nullptr;
        }
        b->script = s->get<std::string>();
    }
    auto inj = f.find("injections");
    if (inj == f.end()) return b;
    if (!inj->is_array()) {
        error = "\"injections\" expects [{\"name\": ..., \"int\" | \"text\" | \"curve\": value}]";
        return nullptr;
    }
    GenericList& list = b->injections;
    for (std::size_t i = 0; i < inj->size(); ++i) {
        const nlohmann::json& e = (*inj)[i];
        const std::string at = "injection " + std::to_string(i) + ": ";
        // Exactly two fields, so an entry with both "int" and "text" is refused instead of one of
        // them silently winning.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e.size() != 2) {
            error = at + "an injection is {\"name\": ..., and one of \"int\", \"text\", \"curve\"}";
            return nullptr;
        }
        TypeItem item{e["name"].get<std::string>(), 0, 0};
        // A value of the wrong JSON type falls through to the final else: "int": 3.5 is not an
        // integer and ends in the error there.
        if (auto v = e.find("int"); v != e.end() && v->is_number_integer()) {
            item.typeIndex = 0;
            // `index` counts within the list of the item's own type, not within itemList. For an
            // int, a text and another int, the third item gets typeIndex 0 and index 1. It is
            // taken before the push_back, so it is the new element's position.
            item.index = static_cast<int>(list.intList.size());
            list.intList.push_back(v->get<std::int32_t>());
        } else if (auto t = e.find("text"); t != e.end() && t->is_string()) {
            item.typeIndex = 1;
            item.index = static_cast<int>(list.stringList.size());
            list.stringList.push_back(t->get<std::string>());
        } else if (auto c = e.find("curve"); c != e.end() && c->is_array()) {
            std::vector<engine::Keyframe> keys;
            for (const nlohmann::json& k : *c) {
                if (!k.is_array() || k.size() < 2 || k.size() > 4) {
                    error = at + "a curve key is [time, value] or [time, value, in, out]";
                    return nullptr;
                }
                engine::Keyframe key;
                // Maps the position in the JSON array to the field it fills. A key such as [0, 1]
                // sets only time and value and leaves both tangents as Keyframe initialises them.
                float* parts[] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
                for (std::size_t p = 0; p < k.size(); ++p) {
                    if (!k[p].is_number()) {
                        error = at + "a curve key holds numbers";
                        return nullptr;
                    }
                    *parts[p] = k[p].get<float>();
                }
                keys.push_back(key);
            }
            item.typeIndex = 2;
            item.index = static_cast<int>(list.curveList.size());
            list.curveList.emplace_back(std::move(keys));
        } else {
            error = at + "the value is \"int\": whole number, \"text\": text or \"curve\": keys";
            return nullptr;
        }
        list.itemList.push_back(std::move(item));
    }
    return b;
}

// An early return leaves `self` empty, so the next entry of the state tries again and logs again
// if it still fails.
void LuaStateMachineBehaviour::MakeTable() {
    LuaMgr* mgr = engine::FindObjectOfType<LuaMgr>(true);
    if (!mgr || !mgr->lua) {
        engine::Log::Error("LuaStateMachineBehaviour: no Lua state to run '" + script + "' in");
        return;
    }
    engine::lua::LuaRef made = mgr->lua->DoFile(script);
    if (made.Type() != LUA_TTABLE) {
        engine::Log::Error("LuaStateMachineBehaviour: the script '" + script + "' returned no table");
        return;
    }
    self = engine::lua::LuaTable(made);
    for (int i = 0; i < injections.Count(); ++i) {
        const std::array<std::any, 2> item = injections.GetItem(i);
        const std::string& name = std::any_cast<const std::string&>(item[0]);
        const std::any& value = item[1];
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so the
        // chain picks the overload by the stored type. A value of another type is passed on as the
        // std::any itself.
        if (const int* n = std::any_cast<int>(&value)) self.Set(name, *n);
        else if (const std::string* s = std::any_cast<std::string>(&value)) self.Set(name, *s);
        else if (const auto* c = std::any_cast<engine::AnimationCurve>(&value)) self.Set(name, *c);
        else self.Set(name, value);
    }
    enterFunc = self.GetFunction("OnStateEnter");
    updateFunc = self.GetFunction("OnStateUpdate");
}

void LuaStateMachineBehaviour::OnStateEnter(engine::AnimStateMachine& animator, const engine::AnimatorStateInfo& info,
                                            int layer) {
    if (!self && !script.empty()) MakeTable();
    if (enterFunc) enterFunc.Call(self, &animator, info, layer);
}

void LuaStateMachineBehaviour::OnStateUpdate(engine::AnimStateMachine& animator, const engine::AnimatorStateInfo& info,
                                             int layer) {
    if (updateFunc) updateFunc.Call(self, &animator, info, layer);
}
