/*
 * Plays an animator controller on a scene object: an advance moves the layers' state times on,
 * calls state behaviours, takes transitions, writes blended curve values and sprite frames to
 * their targets, and then hands out the animation events collected on the way. StartOver builds
 * the run data from the controller; Bind resolves clips and targets later, on the first Advance or
 * Play that needs them. Behaviours may replace the controller in mid-advance, so Advance compares
 * generation_ after calling them. A machine resting in a plain sprite state takes a shorter path,
 * with its time held in settled_.
 */
#include "engine/anim/anim_state_machine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/asset/sprite.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/log/log.h"

namespace engine {

namespace {

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Trigger: return "Trigger";
        case AnimatorParameterType::Bool: return "Bool";
        case AnimatorParameterType::Int: return "Int";
        default: return "Float";
    }
}

// Runs a callback and logs whatever it throws, so one failing behaviour or event receiver cannot
// break off the advance for the rest.
template <typename Fn>
void Guarded(const char* what, const std::string& where, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(std::string(what) + " on '" + where + "': " + e.what());
    } catch (...) {
        Log::Exception(std::string(what) + " on '" + where + "' failed");
    }
}

// Maps a state's running time to a time within the clip. Without looping it clamps to the ends.
// With a length of 2, a looping time of 7.5 gives 7.5 - 2 * 3 = 1.5, and -0.5 gives -0.5 + 2 =
// 1.5, so backward play wraps as well.
float SampleTime(float time, float length, bool loop) {
    if (length <= 0) return 0;
    if (!loop) return std::clamp(time, 0.f, length);
    if (time >= 0 && time < length) return time;
    // The time within the loop, in double so long-running states keep their place (fmod costs
    // several times as much for a state that has played for minutes).
    const double l = length;
    double t = static_cast<double>(time) - l * std::floor(static_cast<double>(time) / l);
    if (t < 0) t += l;
    const float f = static_cast<float>(t);
    return f < length ? f : 0.f;  // a hair below a whole loop is its start
}

}  // namespace

AnimStateMachine::~AnimStateMachine() = default;

void AnimStateMachine::Awake() {
    if (overrideController) SetOverrideController(overrideController);
    else if (controller) SetController(controller);
}

void AnimStateMachine::OnDisable() { wasDisabled_ = true; }

// Only an enable that follows a disable restarts the machine; the first one leaves alone what
// Awake or a setter started.
void AnimStateMachine::OnEnable() {
    if (!wasDisabled_) return;
    wasDisabled_ = false;
    Restart();
}

// Puts parameters and layers back to the controller's defaults but keeps the bindings and the
// behaviour objects. The states that were playing get no OnStateExit.
void AnimStateMachine::Restart() {
    settled_.on = false;
    if (!running_) return;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const AnimatorParameter& p = running_->Parameters()[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        params_[i].b = p.defaultBool;
    }
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        LayerRun& run = layers_[li];
        run.current = {running_->Layers()[li].defaultState, 0, 0, true};
        run.inTransition = false;
        run.enterPending = true;
    }
    // Forgetting the last frames makes the next Apply set the sprite again even when it is the
    // same one.
    std::fill(spriteLast_.begin(), spriteLast_.end(), nullptr);
}

void AnimStateMachine::Update() { Advance(Engine::Get().DeltaTime()); }

void AnimStateMachine::SetController(std::shared_ptr<AnimatorController> c) {
    controller = c;
    overrideController.reset();
    StartOver(c);
}

// The set's own controller becomes the running one. A null set stops the machine, and a set
// without a controller does the same after logging an error.
void AnimStateMachine::SetOverrideController(std::shared_ptr<AnimatorOverrideController> o) {
    overrideController = o;
    controller = o ? o->Controller() : nullptr;
    if (o && !controller)
        Log::Error("AnimStateMachine on '" + Owner()->Name() + "': the override set has no controller");
    StartOver(controller);
}

// Throws away all run state and rebuilds it from the controller's defaults. params_, layers_ and
// each layer's states are built in the controller's order, because the rest of the code uses one
// index for both sides. A null controller leaves the machine empty, and Advance then does nothing.
void AnimStateMachine::StartOver(const std::shared_ptr<AnimatorController>& c) {
    // settled_ points into layers_, which is cleared below, so it must be off first.
    settled_.on = false;
    running_ = c;
    // Tells a running Advance or EachBehaviour that its references into layers_ are gone.
    ++generation_;
    params_.clear();
    layers_.clear();
    bound_ = false;
    if (!c) return;
    for (const AnimatorParameter& p : c->Parameters()) {
        Param q{p.type, AnimatorStringToHash(p.name)};
        q.f = p.defaultFloat;
        q.i = p.defaultInt;
        q.b = p.defaultBool;
        params_.push_back(q);
    }
    layers_.resize(c->Layers().size());
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayerData& data = c->Layers()[li];
        LayerRun& run = layers_[li];
        run.states.resize(data.states.size());
        for (std::size_t si = 0; si < data.states.size(); ++si) {
            for (const StateBehaviourDescription& d : data.states[si].behaviours) {
                const StateBehaviourTypes::Factory* make = StateBehaviourTypes::Find(d.type);
                // A behaviour that cannot be made is logged and left out; the state itself still
                // plays.
                if (!make) {
                    Log::Error("AnimStateMachine on '" + Owner()->Name() + "': the state '" + data.states[si].fullPath +
                               "' has a behaviour of unknown type '" + d.type + "'");
                    continue;
                }
                std::string error;
                std::unique_ptr<StateMachineBehaviour> b;
                Guarded("making a state behaviour", Owner()->Name(), [&] { b = (*make)(d.fields, error); });
                if (!b) {
                    Log::Error("AnimStateMachine on '" + Owner()->Name() + "': the state '" + data.states[si].fullPath +
                               "' cannot make its " + d.type + (error.empty() ? "" : ": " + error));
                    continue;
                }
                run.states[si].behaviours.push_back(std::move(b));
            }
        }
        run.current = {data.defaultState, 0, 0, true};
        // OnStateEnter waits for the next Advance, when the clips are bound and the state info has
        // its length.
        run.enterPending = true;
    }
}

// Targets are looked up once, when binding. After objects or components change, this makes the
// next Advance or Play look them up again; state times are kept.
void AnimStateMachine::Rebind() {
    bound_ = false;
    Unsettle();
}

// Resolves the clips of all layers against one shared set of slots and sprite setters, so states
// that drive the same property blend in the same slot. Unsettle comes first since settled_ holds
// raw pointers into the clips replaced here.
void AnimStateMachine::Bind() {
    Unsettle();
    bound_ = true;
    boundOverride_ = overrideController;
    overrideVersion_ = overrideController ? overrideController->Version() : -1;
    slots_.clear();
    slotKeys_.clear();
    spriteSetters_.clear();
    spriteKeys_.clear();
    spriteLast_.clear();
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayerData& data = running_->Layers()[li];
        for (std::size_t si = 0; si < data.states.size(); ++si) BindClip(data.states[si], layers_[li].states[si].clip);
    }
}

void AnimStateMachine::BindClip(const AnimatorStateData& s, Clip& out) {
    out = {};
    std::shared_ptr<AnimationData> data;
    if (overrideController) data = overrideController->Get(running_->ClipName(s));
    if (!data) data = running_->ClipOf(s);
    if (!data) return;
    out.data = data;
    out.events = !data->Events().empty();
    out.length = data->Length();
    out.loop = s.loop.value_or(data->Loop());
    for (const CurveBinding& c : data->Curves()) {
        SceneObject* target = c.path.empty() ? Owner() : Owner()->FindChild(c.path);
        if (!target) continue;
        const int slot = SlotFor(target, c.path, c.property);
        if (slot >= 0) out.curves.push_back({&c.curve, slot});
    }
    for (const SpriteTrack& t : data->SpriteTracks()) {
        SceneObject* target = t.path.empty() ? Owner() : Owner()->FindChild(t.path);
        if (!target || t.keys.empty()) continue;
        int setter = -1;
        for (std::size_t i = 0; i < spriteKeys_.size(); ++i)
            if (spriteKeys_[i] == target) setter = static_cast<int>(i);
        if (setter < 0) {
            SpriteSetter set = AnimTargets::FindSprite(*target);
            if (!set) continue;
            spriteSetters_.push_back(std::move(set));
            spriteKeys_.push_back(target);
            spriteLast_.push_back(nullptr);
            setter = static_cast<int>(spriteSetters_.size() - 1);
        }
        SpriteSink sink{&t, setter, {}};
        // One frame per key, even when the reference is out of range or not a sprite: the null
        // entry keeps frames and keys on the same index.
        for (const SpriteKey& k : t.keys) {
            std::shared_ptr<Sprite> sprite;
            if (k.ref >= 0 && static_cast<std::size_t>(k.ref) < data->AssetRefs().size())
                sprite = std::dynamic_pointer_cast<Sprite>(data->AssetRefs()[static_cast<std::size_t>(k.ref)].asset);
            sink.frames.push_back(std::move(sprite));
        }
        out.sprites.push_back(std::move(sink));
    }
}

// Gives the index of the slot for this object and property, making it on first use, or -1 when the
// target has no such float. The path plays no part, so two paths to the same object share a slot.
int AnimStateMachine::SlotFor(SceneObject* target, const std::string&, const std::string& property) {
    for (std::size_t i = 0; i < slotKeys_.size(); ++i)
        if (slotKeys_[i].first == target && slotKeys_[i].second == property) return static_cast<int>(i);
    FloatSetter set = AnimTargets::FindFloat(*target, property);
    if (!set) return -1;
    slots_.push_back({std::move(set)});
    slotKeys_.emplace_back(target, property);
    return static_cast<int>(slots_.size() - 1);
}

// --- parameters --------------------------------------------------------------------------

const AnimStateMachine::Param* AnimStateMachine::FindParam(std::string_view name, AnimatorParameterType type,
                                                           const char* op) const {
    // The hash is a quick filter and the name settles collisions. params_ and the controller's
    // parameters share their index. A parameter of the wrong type is reported and treated as
    // missing, so setters do nothing and getters return false or 0.
    const int hash = AnimatorStringToHash(name);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        if (params_[i].hash != hash || running_->Parameters()[i].name != name) continue;
        if (params_[i].type == type) return &params_[i];
        Log::Warning(std::string(op) + ": the parameter '" + std::string(name) + "' of '" + Owner()->Name() +
                     "' is a " + TypeName(params_[i].type) + ", not a " + TypeName(type));
        return nullptr;
    }
    Log::Warning(std::string(op) + ": '" + Owner()->Name() + "' has no parameter '" + std::string(name) + "'");
    return nullptr;
}

AnimStateMachine::Param* AnimStateMachine::FindParam(std::string_view name, AnimatorParameterType type,
                                                     const char* op) {
    return const_cast<Param*>(static_cast<const AnimStateMachine*>(this)->FindParam(name, type, op));
}

AnimStateMachine::Param* AnimStateMachine::FindParam(int hash, AnimatorParameterType type, const char* op) {
    for (Param& p : params_) {
        if (p.hash != hash) continue;
        if (p.type == type) return &p;
        break;
    }
    Log::Warning(std::string(op) + ": '" + Owner()->Name() + "' has no " + TypeName(type) + " parameter of hash " +
                 std::to_string(hash));
    return nullptr;
}

// A trigger stays set until a transition that tests it begins, ResetTrigger clears it or the
// defaults are restored. None of the setters unsettles the machine: a settled state has no
// transitions and no speed parameter, so no parameter can affect it.
void AnimStateMachine::SetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger, "SetTrigger")) p->b = true;
}
void AnimStateMachine::ResetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger, "ResetTrigger")) p->b = false;
}
void AnimStateMachine::SetBool(std::string_view name, bool value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Bool, "SetBool")) p->b = value;
}
void AnimStateMachine::SetInteger(std::string_view name, int value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Int, "SetInteger")) p->i = value;
}
void AnimStateMachine::SetFloat(std::string_view name, float value) {
    if (Param* p = FindParam(name, AnimatorParameterType::Float, "SetFloat")) p->f = value;
}
bool AnimStateMachine::GetBool(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Bool, "GetBool");
    return p && p->b;
}
int AnimStateMachine::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}
float AnimStateMachine::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorParameterType::Float, "GetFloat");
    return p ? p->f : 0;
}
bool AnimStateMachine::HasParameter(std::string_view name) const {
    return running_ && running_->FindParameter(name) >= 0;
}
void AnimStateMachine::SetTrigger(int hash) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Trigger, "SetTrigger")) p->b = true;
}
void AnimStateMachine::SetBool(int hash, bool value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Bool, "SetBool")) p->b = value;
}
void AnimStateMachine::SetInteger(int hash, int value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Int, "SetInteger")) p->i = value;
}
void AnimStateMachine::SetFloat(int hash, float value) {
    if (Param* p = FindParam(hash, AnimatorParameterType::Float, "SetFloat")) p->f = value;
}

// --- states ------------------------------------------------------------------------------

void AnimStateMachine::Play(std::string_view state, int layer, float normalizedTime) {
    Unsettle();
    // The start time needs the clip's length, so the clips must be bound and current here.
    if (running_ && (!bound_ || (overrideController && overrideController->Version() != overrideVersion_))) Bind();
    if (running_) {
        for (int li = 0; li < LayerCount(); ++li) {
            if (layer >= 0 && li != layer) continue;
            const int si = running_->Layers()[static_cast<std::size_t>(li)].FindState(state);
            if (si < 0) continue;
            LayerRun& run = layers_[static_cast<std::size_t>(li)];
            // A state whose OnStateEnter is still pending has not been announced, so it gets no
            // OnStateExit. In a transition both states have been entered, and both are left.
            if (!run.enterPending) {
                if (run.inTransition) Exit(li, run.next.state, run.next);
                Exit(li, run.current.state, run.current);
            }
            run.inTransition = false;
            const float len = run.states[static_cast<std::size_t>(si)].clip.length;
            // A normalised 0.5 in a clip of length 2 starts at 1; infinity or NaN starts at 0.
            const float t = std::isfinite(normalizedTime) ? normalizedTime * len : 0;
            run.current = {si, t, t, true};
            run.enterPending = true;
            return;
        }
    }
    Log::Warning("Play: '" + Owner()->Name() + "' has no state '" + std::string(state) + "'" +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : ""));
}

// Matches the hash against both the short name and the full path, then goes through the named Play
// with the full path and the layer found, so that two states with the same short name are not
// mixed up.
void AnimStateMachine::Play(int stateHash, int layer, float normalizedTime) {
    if (running_) {
        for (int li = 0; li < LayerCount(); ++li) {
            if (layer >= 0 && li != layer) continue;
            for (const AnimatorStateData& s : running_->Layers()[static_cast<std::size_t>(li)].states)
                if (s.nameHash == stateHash || s.fullPathHash == stateHash) return Play(s.fullPath, li, normalizedTime);
        }
    }
    Log::Warning("Play: '" + Owner()->Name() + "' has no state of hash " + std::to_string(stateHash));
}

AnimatorStateInfo AnimStateMachine::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    if (!running_ || p.state < 0) return info;
    const AnimatorStateData& s =
        running_->Layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(p.state)];
    const Clip& clip = layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(p.state)].clip;
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.name = s.name;
    info.fullPath = s.fullPath;
    info.length = clip.length;
    info.loop = clip.loop;
    info.speed = s.speed;
    info.speedMultiplier = s.speedParameter >= 0 ? params_[static_cast<std::size_t>(s.speedParameter)].f : 1;
    // Not wrapped to the loop: time 5 in a clip of length 2 reads 2.5. A clip without length reads
    // 0 until its first advance and 1 after it.
    info.normalizedTime = clip.length > 0 ? p.time / clip.length : (p.fresh ? 0 : 1);
    return info;
}

AnimatorStateInfo AnimStateMachine::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    Flush();
    return Info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

AnimatorStateInfo AnimStateMachine::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount() || !layers_[static_cast<std::size_t>(layer)].inTransition) return {};
    return Info(layer, layers_[static_cast<std::size_t>(layer)].next);
}

bool AnimStateMachine::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && layers_[static_cast<std::size_t>(layer)].inTransition;
}

std::string AnimStateMachine::GetLayerName(int layer) const {
    if (!running_ || layer < 0 || layer >= LayerCount()) return {};
    return running_->Layers()[static_cast<std::size_t>(layer)].name;
}

int AnimStateMachine::GetLayerIndex(std::string_view name) const {
    for (int i = 0; i < LayerCount(); ++i)
        if (running_->Layers()[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

// A state speed of 2 with a parameter at 0.5 gives 1; a negative product plays the state
// backwards.
float AnimStateMachine::StateSpeed(int layer, int state) const {
    const AnimatorStateData& s =
        running_->Layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    float v = s.speed;
    if (s.speedParameter >= 0) v *= params_[static_cast<std::size_t>(s.speedParameter)].f;
    return v;
}

bool AnimStateMachine::HasBehaviours(int layer, int state) const {
    return state >= 0 &&
           !layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)].behaviours.empty();
}

template <typename Fn>
void AnimStateMachine::EachBehaviour(int layer, int state, Fn&& fn) {
    if (state < 0) return;
    auto& list = layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)].behaviours;
    if (list.empty()) return;
    const std::uint64_t keep = generation_;  // a behaviour may change the controller
    for (std::size_t i = 0; i < list.size(); ++i) {
        Guarded("state behaviour", Owner()->Name(), [&] { fn(*list[i]); });
        if (generation_ != keep) return;
    }
}

void AnimStateMachine::Enter(int layer, int state) {
    if (!HasBehaviours(layer, state)) return;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const AnimatorStateInfo info = Info(layer, run.inTransition && run.next.state == state ? run.next : run.current);
    EachBehaviour(layer, state, [&](StateMachineBehaviour& b) { b.OnStateEnter(*this, info, layer); });
}

void AnimStateMachine::Exit(int layer, int state, const Playing& p) {
    if (!HasBehaviours(layer, state)) return;
    const AnimatorStateInfo info = Info(layer, p);
    EachBehaviour(layer, state, [&](StateMachineBehaviour& b) { b.OnStateExit(*this, info, layer); });
}

// All conditions must hold; a transition without conditions goes straight to the exit time test.
// The exit time is in clip lengths and is tested against the step from p.prev to p.time, so
// Advance must have moved the state first.
bool AnimStateMachine::Holds(const AnimatorTransition& t, int layer, const Playing& p) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Param& v = params_[static_cast<std::size_t>(c.parameter)];
        const float x = v.type == AnimatorParameterType::Float ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v.b; break;
            case AnimatorConditionMode::IfNot: ok = !v.b; break;
            case AnimatorConditionMode::Greater: ok = x > c.threshold; break;
            case AnimatorConditionMode::Less: ok = x < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(std::lround(c.threshold)); break;
            case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!ok) return false;
    }
    if (!t.hasExitTime) return true;
    const Clip& clip = layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(p.state)].clip;
    const float p0 = clip.length > 0 ? p.prev / clip.length : 0;
    const float p1 = clip.length > 0 ? p.time / clip.length : 1;
    const float e = t.exitTime;
    // Without looping, or from 1 upwards, the exit time is a mark that stays passed, so a
    // transition held back by its conditions can still start later.
    if (!clip.loop || e >= 1) return p1 >= e;
    // A looping state reaches the exit time once in each loop.
    const float k = std::floor(p1 - e);
    // With exit time 0.75, a step from 1.7 to 1.8 gives k = floor(1.05) = 1, and 1.75 > 1.7 holds;
    // the next step to 1.9 gives 1.75 again, which is not above 1.8.
    return k >= 0 && k + e > p0;
}

// Starts a transition, cutting when the duration is 0 or less and cross-fading otherwise. In a
// cross-fade the old state keeps playing and gets its OnStateExit in Advance once the time is up.
void AnimStateMachine::Begin(int layer, const AnimatorTransition& t) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    for (const AnimatorCondition& c : t.conditions) {
        Param& v = params_[static_cast<std::size_t>(c.parameter)];
        if (v.type == AnimatorParameterType::Trigger) v.b = false;  // a trigger starts one transition
    }
    const float len = run.states[static_cast<std::size_t>(t.to)].clip.length;
    // The offset is in clip lengths: 0.25 in a clip of length 2 starts at 0.5.
    const Playing target{t.to, t.offset * len, t.offset * len, true};
    if (t.duration <= 0) {
        const Playing left = run.current;
        // The layer already holds the new state when the callbacks run, so whoever asks for the
        // current state in OnStateExit sees the new one.
        run.current = target;
        Exit(layer, left.state, left);
        Enter(layer, target.state);
        return;
    }
    run.next = target;
    run.inTransition = true;
    run.transitionTime = 0;
    run.transitionDuration = t.duration;
    Enter(layer, target.state);
}

// Gathers the events passed by the step from p.prev to p.time; they are only noted here, for Fire
// to deliver. The start of a step is left out because the step before it covered that point,
// except in a fresh state, whose start has not been covered yet.
void AnimStateMachine::Collect(int layer, Playing& p, std::vector<Fired>& out) {
    const Clip& clip = layers_[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(p.state)].clip;
    const bool from = p.fresh;
    p.fresh = false;
    if (!clip.events) return;
    const float t0 = p.prev, t1 = p.time;
    if (t1 < t0) return;  // played backwards: events are for forward play
    const auto& events = clip.data->Events();
    auto due = [&](float g) { return (from ? g >= t0 : g > t0) && g <= t1; };
    if (clip.length <= 0) {
        if (from)
            for (const AnimationEventData& e : events) out.push_back({&e, clip.data.get(), layer, p.state});
        return;
    }
    if (!clip.loop) {
        for (const AnimationEventData& e : events)
            if (e.time <= clip.length && due(e.time)) out.push_back({&e, clip.data.get(), layer, p.state});
        return;
    }
    // Each loop touched by the step is checked with the events moved by its start. With length 1,
    // a step from 0.9 to 1.1 covers loops 0 and 1: an event at 0.95 is due in the first, one at
    // 0.05 in the second as 1.05.
    double c0 = std::floor(t0 / clip.length), c1 = std::floor(t1 / clip.length);
    c0 = std::max(c0, c1 - 1000);  // a stall of a thousand loops fires the last thousand
    for (double c = c0; c <= c1; ++c) {
        const float base = static_cast<float>(c * clip.length);
        for (const AnimationEventData& e : events)
            if (e.time <= clip.length && due(base + e.time)) out.push_back({&e, clip.data.get(), layer, p.state});
    }
}

// Writes one layer's values. Layers are applied in order, so on a shared target a later layer
// overwrites an earlier one.
void AnimStateMachine::Apply(int layer) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // At 0.1 of a 0.4 transition the next state weighs 0.25 and the current one 0.75.
    const float wNext = run.inTransition && run.transitionDuration > 0
                            ? std::clamp(run.transitionTime / run.transitionDuration, 0.f, 1.f)
                            : 0.f;
    const Playing* playing[2] = {&run.current, run.inTransition ? &run.next : nullptr};
    const float weight[2] = {1 - wNext, wNext};
    touched_.clear();
    for (int k = 0; k < 2; ++k) {
        if (!playing[k] || playing[k]->state < 0) continue;
        const Clip& clip = run.states[static_cast<std::size_t>(playing[k]->state)].clip;
        if (clip.curves.empty()) continue;
        const float t = SampleTime(playing[k]->time, clip.length, clip.loop);
        for (const CurveSink& c : clip.curves) {
            Slot& s = slots_[static_cast<std::size_t>(c.slot)];
            if (!s.marked) {
                s.marked = true;
                touched_.push_back(c.slot);
            }
            s.sum += weight[k] * c.curve->Evaluate(t);
            s.weight += weight[k];
        }
    }
    for (int i : touched_) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        // Dividing by the weight collected gives a property that only one of the states drives its
        // full value: 0.25 * 8 / 0.25 = 8. A weight of 0 leaves the target alone.
        if (s.weight > 0) s.set(s.sum / s.weight);
        s.marked = false;
        s.sum = 0;
        s.weight = 0;
    }
    // Frames cannot be mixed, so the next state takes over at half the transition.
    const Playing* shown = playing[1] && wNext >= 0.5f ? playing[1] : playing[0];
    if (!shown || shown->state < 0) return;
    const Clip& clip = run.states[static_cast<std::size_t>(shown->state)].clip;
    if (clip.sprites.empty()) return;
    const float t = SampleTime(shown->time, clip.length, clip.loop);
    for (const SpriteSink& s : clip.sprites) {
        const auto& keys = s.track->keys;
        // Picks the last key at or before t; keys must be sorted by time. With keys at 0, 0.1 and
        // 0.2, t = 0.15 finds the third and steps back to index 1. A time before the first key
        // shows the first.
        auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const SpriteKey& k) { return x < k.time; });
        const std::size_t idx = it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin() - 1);
        const std::shared_ptr<Sprite>& frame = s.frames[idx];
        const Sprite*& last = spriteLast_[static_cast<std::size_t>(s.setter)];
        if (frame.get() == last) continue;
        last = frame.get();
        spriteSetters_[static_cast<std::size_t>(s.setter)](frame);
    }
}

// Whether the machine rests in a state that only plays sprite frames; if so, remembers what
// AdvanceSettled needs.
void AnimStateMachine::Settle() {
    settled_.on = false;
    if (layers_.size() != 1) return;
    LayerRun& run = layers_[0];
    if (run.inTransition || run.enterPending || run.current.fresh || run.current.state < 0) return;
    const StateRun& st = run.states[static_cast<std::size_t>(run.current.state)];
    const AnimatorLayerData& data = running_->Layers()[0];
    const AnimatorStateData& sd = data.states[static_cast<std::size_t>(run.current.state)];
    // Anything that could need a callback, a blend or a transition check keeps the full advance. A
    // speed parameter does too, since its value may change while q.rate is a copy.
    if (!st.behaviours.empty() || st.clip.events || !st.clip.curves.empty() || st.clip.sprites.size() != 1 ||
        !data.anyState.empty() || !sd.transitions.empty() || sd.speedParameter >= 0)
        return;
    const SpriteSink& sink = st.clip.sprites[0];
    if (sink.track->keys.empty() || sink.frames.size() != sink.track->keys.size()) return;
    Settled& q = settled_;
    q.loop = st.clip.loop;
    q.setter = sink.setter;
    q.rate = sd.speed;
    q.length = st.clip.length;
    q.phase = SampleTime(run.current.time, st.clip.length, st.clip.loop);
    q.keyCount = static_cast<std::uint32_t>(sink.track->keys.size());
    q.shown = ~0u;
    q.time = run.current.time;
    q.prev = run.current.prev;
    // These pointers reach into layers_ and the bound clips, so whatever rebuilds either must turn
    // settled_ off first.
    q.run = &run;
    q.keys = sink.track->keys.data();
    q.frames = sink.frames.data();
    q.on = true;
}

// The advance of a settled machine: what the full one would do there (time, frame) and no
// more. Whatever could move the machine on otherwise (Play, a new binding or controller, a
// restart) unsettles it first.
void AnimStateMachine::AdvanceSettled(float dt) {
    Settled& q = settled_;
    q.prev = q.time;
    q.time += dt * speed * q.rate;
    // Between the ends of a loop the time within it moves on by the step; at an end (or when
    // not looping) it is worked out from the state's time, as the full advance does.
    float t = q.phase + dt * speed * q.rate;
    // At phase 0.9 in a clip of length 1, a step of 0.2 leaves the loop, and the time is taken
    // from q.time; this also removes the rounding that the added steps have gathered. The test is
    // written as a negation so that NaN goes this way too.
    if (!q.loop || !(t >= 0 && t < q.length)) t = SampleTime(q.time, q.length, q.loop);
    q.phase = t;
    const SpriteKey* end = q.keys + q.keyCount;
    const SpriteKey* it = std::upper_bound(q.keys, end, t, [](float x, const SpriteKey& k) { return x < k.time; });
    const std::uint32_t idx = it == q.keys ? 0 : static_cast<std::uint32_t>(it - q.keys - 1);
    if (idx == q.shown) return;
    q.shown = idx;
    const std::shared_ptr<Sprite>& frame = q.frames[idx];
    const Sprite*& last = spriteLast_[static_cast<std::size_t>(q.setter)];
    if (frame.get() != last) {
        last = frame.get();
        spriteSetters_[static_cast<std::size_t>(q.setter)](frame);
    }
}

// A settled machine keeps its state's time with it; whoever reads or changes the state has it
// written back first.
void AnimStateMachine::Flush() const {
    if (!settled_.on) return;
    Playing& p = settled_.run->current;
    p.time = settled_.time;
    p.prev = settled_.prev;
}

void AnimStateMachine::Unsettle() {
    Flush();
    settled_.on = false;
}

void AnimStateMachine::Advance(float dt) {
    // A settled machine must notice this too, as its frames come from the old clips.
    const bool overrideChanged = overrideController && overrideController->Version() != overrideVersion_;
    if (settled_.on && !overrideChanged) {
        AdvanceSettled(dt);
        return;
    }
    Unsettle();
    if (!running_ || layers_.empty()) return;
    if (!bound_ || overrideChanged) Bind();
    // A behaviour or an event receiver may start the machine over (or with another controller):
    // what was going on stops there.
    const std::uint64_t keep = generation_;
    // The buffer keeps its capacity between advances. It is held in a local while in use, so an
    // Advance called from a callback cannot write into it.
    std::vector<Fired> fired;
    fired.swap(fired_);
    fired.clear();
    const float sdt = dt * speed;
    for (int li = 0; li < LayerCount() && generation_ == keep; ++li) {
        LayerRun& run = layers_[static_cast<std::size_t>(li)];
        if (run.enterPending) {
            // Cleared before the call, so a Play made from OnStateEnter treats the state as
            // entered and sends its OnStateExit.
            run.enterPending = false;
            Enter(li, run.current.state);
            if (generation_ != keep) break;
        }
        Playing* playing[2] = {&run.current, run.inTransition ? &run.next : nullptr};
        for (Playing* p : playing) {
            if (!p) continue;
            p->prev = p->time;
            p->time += sdt * StateSpeed(li, p->state);
            Collect(li, *p, fired);
        }
        if (run.inTransition) {
            // The fade runs at the machine's speed, not at that of either state.
            run.transitionTime += sdt;
            if (run.transitionTime >= run.transitionDuration) {
                const Playing left = run.current;
                run.current = run.next;
                run.inTransition = false;
                // The new state is in place before OnStateExit. Since inTransition is now off, the
                // search below can start another transition in the same advance.
                Exit(li, left.state, left);
                if (generation_ != keep) break;
            }
        }
        if (!run.inTransition) {
            const AnimatorLayerData& data = running_->Layers()[static_cast<std::size_t>(li)];
            const AnimatorTransition* chosen = nullptr;
            // Any-state transitions go before the state's own, and within each list the first that
            // holds wins. While a cross-fade runs none is looked for, so a parameter cannot
            // interrupt it.
            for (const AnimatorTransition& t : data.anyState) {
                if (!t.canTransitionToSelf && t.to == run.current.state) continue;
                if (Holds(t, li, run.current)) {
                    chosen = &t;
                    break;
                }
            }
            if (!chosen) {
                for (int ti : data.states[static_cast<std::size_t>(run.current.state)].transitions) {
                    const AnimatorTransition& t = data.transitions[static_cast<std::size_t>(ti)];
                    if (Holds(t, li, run.current)) {
                        chosen = &t;
                        break;
                    }
                }
            }
            if (chosen) Begin(li, *chosen);
            if (generation_ != keep) break;
        }
        // The state info is made only for states that have someone to hear it.
        if (HasBehaviours(li, run.current.state)) {
            const AnimatorStateInfo info = Info(li, run.current);
            EachBehaviour(li, run.current.state, [&](StateMachineBehaviour& b) { b.OnStateUpdate(*this, info, li); });
            if (generation_ != keep) break;
        }
        if (run.inTransition && HasBehaviours(li, run.next.state)) {
            const AnimatorStateInfo next = Info(li, run.next);
            EachBehaviour(li, run.next.state, [&](StateMachineBehaviour& b) { b.OnStateUpdate(*this, next, li); });
            if (generation_ != keep) break;
        }
        Apply(li);
    }
    // The events wait until every layer is applied, so receivers see the finished frame. After a
    // change of controller they are dropped, as they point into clips that may be gone.
    if (generation_ == keep) Fire(fired);
    fired.clear();
    if (fired_.empty()) fired_.swap(fired);
    // A Rebind from a callback clears bound_; settling then would hide the pending Bind, since the
    // settled path does not check bound_.
    if (generation_ == keep && bound_) Settle();
}

void AnimStateMachine::Fire(const std::vector<Fired>& fired) {
    for (const Fired& f : fired) {
        // An earlier receiver may have destroyed this object.
        if (!Alive() || !Owner()) return;
        AnimationEvent ev;
        ev.time = f.event->time;
        ev.functionName = f.event->function;
        ev.stringParameter = f.event->argument;
        ev.intParameter = f.event->intArgument;
        ev.floatParameter = f.event->floatArgument;
        ev.objectReferenceParameter = f.clip->EventObject(*f.event);
        ev.layer = f.layer;
        const LayerRun& run = layers_[static_cast<std::size_t>(f.layer)];
        // The state may have moved from next to current, or been left, since the event was
        // collected; a state left behind is reported at the event's own time.
        if (run.current.state == f.state) ev.animatorStateInfo = Info(f.layer, run.current);
        else if (run.inTransition && run.next.state == f.state) ev.animatorStateInfo = Info(f.layer, run.next);
        else
            ev.animatorStateInfo =
                Info(f.layer, Playing{f.state, f.event->time, f.event->time, false});  // left already
        // A receiver may add or remove components, so the walk uses a copy of references that is
        // checked again before each call. Rebuilding it per event lets a new component hear the
        // next event.
        std::vector<Ref<Component>> receivers;
        for (const auto& c : Owner()->Components()) receivers.emplace_back(c.get());
        bool handled = false;
        for (const Ref<Component>& r : receivers) {
            Component* c = r.Get();
            if (!c || !c->Alive()) continue;
            // The call stands before handled, so each component gets the event even after one has
            // taken it.
            Guarded(("animation event " + ev.functionName).c_str(), Owner()->Name(),
                    [&] { handled = c->HandleAnimationEvent(ev.functionName, ev) || handled; });
        }
        if (!handled)
            Log::Warning("AnimationEvent '" + ev.functionName + "' on '" + Owner()->Name() + "' has no receiver");
    }
}

}  // namespace engine
