#pragma once
// AnimatorController: the layers, states, parameters and transitions a state machine runs;
// AnimatorOverrideController: a controller with some of its clips replaced by name.
//
// Controller file (.controller):
//   {"parameters": [{"name": "Jump", "type": "Trigger"}, {"name": "Speed", "type": "Float", "default": 0}],
//    "layers": [{"name": "Base Layer", "defaultState": "Idle",
//      "states": [{"name": "Idle", "clip": {"asset": "idle.anim"}, "speed": 1, "loop": true,
//                  "speedParameter": "Speed", "tag": "Ground",
//                  "behaviours": [{"type": "LuaStateMachineBehaviour", "script": "Anim/IdleState"}]}],
//      "transitions": [{"from": "Idle", "to": "Jump", "hasExitTime": false, "exitTime": 0.9,
//                       "duration": 0.1, "offset": 0,
//                       "conditions": [{"parameter": "Jump", "mode": "If"}]}],
//      "anyState": [{"to": "Die", "canTransitionToSelf": false,
//                    "conditions": [{"parameter": "Dead", "mode": "If"}]}]}]}
// Parameter types: Trigger, Bool, Int, Float. Condition modes: If, IfNot (bool / trigger),
// Greater, Less (float / int against "threshold"), Equals, NotEqual (int). A state's "loop"
// defaults to its clip's; the default state to the layer's first. Durations are seconds, exit
// time and offset are normalised state times. A transition needs conditions or an exit time.
//
// Override file (.overrideController):
//   {"controller": {"asset": "rabbit.controller"},
//    "overrides": [{"original": "run", "clip": {"asset": "run_gold.anim"}}]}
// "original" is the replaced clip's name (its file name without extension).

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset/animation_data.h"
#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/asset_ref.h"
#include "engine/asset/content_issue.h"

namespace engine {

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    int parameter = -1;  // index into Parameters()
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1 for an any-state transition
    int to = -1;
    bool hasExitTime = false;
    float exitTime = 0.75f;
    float duration = 0;
    float offset = 0;
    bool canTransitionToSelf = true;  // any-state transitions only
    std::vector<AnimatorCondition> conditions;
};

struct StateBehaviourDescription {
    std::string type;
    nlohmann::json fields;  // the whole description, "type" included
    std::string pointer;    // where in the file, for messages
};

struct AnimatorStateData {
    std::string name;
    std::string fullPath;  // "Layer.State"
    std::string tag;
    int nameHash = 0, fullPathHash = 0, tagHash = 0;
    int clipRef = -1;                     // into AssetRefs()
    std::shared_ptr<AnimationData> clip;  // a clip given in code
    float speed = 1;
    int speedParameter = -1;
    std::optional<bool> loop;
    std::vector<StateBehaviourDescription> behaviours;
    std::vector<int> transitions;  // into the layer's Transitions(), in file order
};

struct AnimatorLayerData {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorStateData> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimatorTransition> anyState;

    int FindState(std::string_view name) const;
};

// The hash scripts compare state names with (also of "Layer.State" paths and tags).
int AnimatorStringToHash(std::string_view text);

class AnimatorController : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::AnimatorController;
    static std::shared_ptr<AnimatorController> Read(std::string_view text, std::vector<ContentIssue>& issues);

    const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
    const std::vector<AnimatorLayerData>& Layers() const { return layers_; }
    int FindParameter(std::string_view name) const;

    // The clip of a state (as loaded, or as given in code).
    std::shared_ptr<AnimationData> ClipOf(const AnimatorStateData& state) const;
    // The name overrides refer to the state's clip by.
    std::string ClipName(const AnimatorStateData& state) const;
    // Fills in the clips referred to by `path` (for controllers read in code, as a bundle does).
    int SetClip(std::string_view path, const std::shared_ptr<AnimationData>& clip);

    std::vector<AssetRef>& AssetRefs() { return refs_; }

private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorLayerData> layers_;
    std::vector<AssetRef> refs_;
};

class AnimatorOverrideController : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::AnimatorOverrideController;
    static std::shared_ptr<AnimatorOverrideController> Read(std::string_view text, std::vector<ContentIssue>& issues);

    // A new set over a controller, or over another set (starting with its replacements).
    static std::shared_ptr<AnimatorOverrideController> Over(std::shared_ptr<AnimatorController> controller);
    static std::shared_ptr<AnimatorOverrideController> Over(const AnimatorOverrideController& set);

    std::shared_ptr<AnimatorController> Controller() const;
    void SetController(std::shared_ptr<AnimatorController> controller) { controller_ = std::move(controller); }
    // The clip standing in for the clip named `original`; nullptr when it is not replaced.
    std::shared_ptr<AnimationData> Get(std::string_view original) const;
    // Replaces (or, with nullptr, restores) the clip named `original`.
    void Set(std::string original, std::shared_ptr<AnimationData> clip);
    // Changes since a machine took the set over; machines re-bind when it moved.
    int Version() const { return version_; }

    std::vector<AssetRef>& AssetRefs() { return refs_; }

private:
    struct Entry {
        std::string original;
        int ref = -1;
        std::shared_ptr<AnimationData> clip;
    };
    std::shared_ptr<AnimatorController> controller_;
    int controllerRef_ = -1;
    std::vector<Entry> entries_;
    std::vector<AssetRef> refs_;
    int version_ = 0;
};

}  // namespace engine
