#pragma once
// State machines for the section tests: the scene-wide one with a state per section and the
// four changes between them, and small ones with just the parameters a component sets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_state_machine.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/scene_object.h"

namespace watertest {

// The scene-wide machine: a state per section and the four changes between them.
inline std::shared_ptr<engine::AnimatorController> SectionController() {
    static const char* kText = R"({"parameters": [
        {"name": "LandToWater", "type": "Trigger"}, {"name": "WaterToLand", "type": "Trigger"},
        {"name": "LandToSky", "type": "Trigger"}, {"name": "SkyToLand", "type": "Trigger"}],
      "layers": [{"name": "Base Layer", "defaultState": "Land",
        "states": [{"name": "Land"}, {"name": "Water"}, {"name": "Sky"}],
        "transitions": [
          {"from": "Land", "to": "Water", "duration": 0, "conditions": [{"parameter": "LandToWater", "mode": "If"}]},
          {"from": "Water", "to": "Land", "duration": 0, "conditions": [{"parameter": "WaterToLand", "mode": "If"}]},
          {"from": "Land", "to": "Sky", "duration": 0, "conditions": [{"parameter": "LandToSky", "mode": "If"}]},
          {"from": "Sky", "to": "Land", "duration": 0, "conditions": [{"parameter": "SkyToLand", "mode": "If"}]}]}]})";
    std::vector<engine::ContentIssue> issues;
    auto c = engine::AnimatorController::Read(kText, issues);
    EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().message);
    return c;
}

inline bool InState(const engine::AnimStateMachine* m, const char* state) {
    return m->LayerCount() > 0 && m->GetCurrentAnimatorStateInfo(0).IsName(state);
}

// A state machine with the named triggers and bools and one state.
inline std::shared_ptr<engine::AnimatorController> Controller(const std::vector<std::string>& triggers,
                                                              const std::vector<std::string>& bools = {}) {
    std::string params;
    for (const std::string& t : triggers)
        params += (params.empty() ? "" : ",") + std::string(R"({"name": ")") + t + R"(", "type": "Trigger"})";
    for (const std::string& b : bools)
        params += (params.empty() ? "" : ",") + std::string(R"({"name": ")") + b + R"(", "type": "Bool"})";
    const std::string text =
        R"({"parameters": [)" + params +
        R"(], "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [{"name": "Idle"}]}]})";
    std::vector<engine::ContentIssue> issues;
    auto c = engine::AnimatorController::Read(text, issues);
    EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().message);
    return c;
}

inline engine::AnimStateMachine* Machine(engine::SceneObject* o, const std::vector<std::string>& triggers,
                                         const std::vector<std::string>& bools = {}) {
    auto* m = o->AddComponent<engine::AnimStateMachine>();
    m->SetController(Controller(triggers, bools));
    return m;
}

}  // namespace watertest
