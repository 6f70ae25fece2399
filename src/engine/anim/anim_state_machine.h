#pragma once
// AnimStateMachine: plays an AnimatorController on its object. Each layer has a current state
// whose clip time advances by frame time x state speed (x its speed parameter) x the machine's
// speed; clips set transform values, component fields and sprites on the object and below it
// (later layers over earlier ones), and their events call methods by name on the object's
// components.
//
// Each advance (the component's Update, or Advance(dt)), per layer:
//   1. OnStateEnter of a state entered by Play (or the default state on the first advance)
//   2. clip times advance; events passed on the way are noted (once per loop, also when a
//      long frame passes over them; an event at the very start fires when the state starts)
//   3. a finished transition hands over to its target (OnStateExit of the one left)
//   4. outside a transition: any-state transitions, then the current state's, in file order;
//      the first whose conditions hold (and, with an exit time, whose exit time was reached in
//      this advance, or has passed in a non-looping state) starts. The triggers it tested are
//      consumed. A transition of no duration switches at once; otherwise both states play and
//      transform and field values blend from one to the other over the duration (sprites
//      follow the stronger of the two).
//   5. OnStateUpdate of the playing states; the clips are applied; the noted events fire.
// Disabling the component stops the machine; enabling it again starts it over from the default
// states with the parameters' defaults (state behaviours are kept, with what they hold).

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_targets.h"
#include "engine/anim/animation_event.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_state_info.h"
#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/component.h"

namespace engine {

class Sprite;

class AnimStateMachine : public Component {
public:
    // Settings (template fields).
    std::shared_ptr<AnimatorController> controller;
    std::shared_ptr<AnimatorOverrideController> overrideController;
    float speed = 1;

    ~AnimStateMachine() override;

    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    // Starts over with another controller (or override set, which brings its controller).
    void SetController(std::shared_ptr<AnimatorController> c);
    void SetOverrideController(std::shared_ptr<AnimatorOverrideController> o);
    const std::shared_ptr<AnimatorController>& Controller() const { return running_; }
    float Speed() const { return speed; }
    void SetSpeed(float s) { speed = s; }

    // Parameters, by name or by name hash. An unknown name, or one of another type, is a
    // warning in the log and changes nothing (reads give false / 0).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool HasParameter(std::string_view name) const;
    void SetTrigger(int hash);
    void SetBool(int hash, bool value);
    void SetInteger(int hash, int value);
    void SetFloat(int hash, float value);

    // Jumps to the state (by name or "Layer.State") at the normalised time; layer -1 looks in
    // every layer. Cancels a running transition.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;

    // Moves the machine on by `dt` seconds (scaled by the speeds).
    void Advance(float dt);
    // Looks up the clips' targets anew (after objects below were added or replaced).
    void Rebind();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Param {
        AnimatorParameterType type;
        int hash;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct CurveSink {
        const AnimationCurve* curve;
        int slot;
    };
    struct SpriteSink {
        const SpriteTrack* track;
        int setter;                                   // into spriteSetters_
        std::vector<std::shared_ptr<Sprite>> frames;  // per key
    };
    struct Clip {
        std::shared_ptr<AnimationData> data;
        float length = 0;
        bool loop = false;
        bool events = false;  // the clip has events (kept here: every advance asks)
        std::vector<CurveSink> curves;
        std::vector<SpriteSink> sprites;
    };
    struct StateRun {
        Clip clip;
        std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;
    };
    struct Playing {
        int state = -1;
        float time = 0;  // seconds of clip time since the state started
        float prev = 0;
        bool fresh = true;  // nothing of it played yet: events at its start are due
    };
    struct LayerRun {
        std::vector<StateRun> states;
        Playing current, next;
        bool inTransition = false;
        float transitionTime = 0, transitionDuration = 0;
        bool enterPending = true;
        int exitPending = -1;  // a state left by Play, its exit due at the next advance
    };
    struct Slot {
        FloatSetter set;
        float sum = 0, weight = 0;
        bool marked = false;
    };
    struct Fired {
        const AnimationEventData* event;
        const AnimationData* clip;
        int layer, state;
    };

    void StartOver(const std::shared_ptr<AnimatorController>& c);
    void Restart();
    void Bind();
    void BindClip(const AnimatorStateData& s, Clip& out);
    int SlotFor(SceneObject* target, const std::string& path, const std::string& property);
    Param* FindParam(std::string_view name, AnimatorParameterType type, const char* op);
    const Param* FindParam(std::string_view name, AnimatorParameterType type, const char* op) const;
    Param* FindParam(int hash, AnimatorParameterType type, const char* op);
    float StateSpeed(int layer, int state) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    void Collect(int layer, Playing& p, std::vector<Fired>& out);
    bool Holds(const AnimatorTransition& t, int layer, const Playing& p) const;
    void Begin(int layer, const AnimatorTransition& t);
    void Enter(int layer, int state);
    void Exit(int layer, int state, const Playing& p);
    void Apply(int layer);
    void Fire(const std::vector<Fired>& fired);
    bool HasBehaviours(int layer, int state) const;
    void Settle();
    void AdvanceSettled(float dt);
    void Flush() const;
    void Unsettle();
    template <typename Fn>
    void EachBehaviour(int layer, int state, Fn&& fn);

    // A machine resting in a state that can only play its sprite frames (one layer, no way out,
    // no events, curves or behaviours: a looping walk cycle, most of a scene's machines) is
    // advanced from these few values, which live with the machine instead of behind its lists
    // (first of its members, next to the speed, so an advance reads little memory).
    struct Settled {
        bool on = false;
        bool loop = false;
        int setter = -1;
        float rate = 0;  // the state's speed
        float length = 0;
        float phase = 0;           // the time within the loop
        float time = 0, prev = 0;  // the state's time: run->current's, written back by Flush
        std::uint32_t keyCount = 0;
        std::uint32_t shown = ~0u;  // the key shown last
        LayerRun* run = nullptr;
        const SpriteKey* keys = nullptr;
        const std::shared_ptr<Sprite>* frames = nullptr;
    } settled_;

    std::shared_ptr<AnimatorController> running_;
    std::uint64_t generation_ = 0;  // counts the starts, so a callback that started over is seen
    std::shared_ptr<AnimatorOverrideController> boundOverride_;
    int overrideVersion_ = -1;
    std::vector<Param> params_;
    std::vector<LayerRun> layers_;
    std::vector<Slot> slots_;
    std::vector<std::pair<SceneObject*, std::string>> slotKeys_;  // (target, property) of each slot
    std::vector<SpriteSetter> spriteSetters_;
    std::vector<SceneObject*> spriteKeys_;
    std::vector<const Sprite*> spriteLast_;  // what each setter was last given
    std::vector<int> touched_;
    std::vector<Fired> fired_;
    bool bound_ = false;
    bool wasDisabled_ = false;
};

}  // namespace engine
