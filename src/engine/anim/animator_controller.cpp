/*
 * Reads controllers and override sets from JSON and answers lookups on them by name. Reading
 * gathers as many issues as it can in one pass, and a single new one makes the result null, so a
 * half-valid controller is not handed out. Names become indices while reading: parameters come
 * first, then each layer's states, then its transitions, because each step looks up what the
 * earlier ones stored. Clips are only recorded as asset references; ClipOf and Get give null until
 * the asset of such a reference is filled in.
 */
#include "engine/anim/animator_controller.h"

#include <cstdint>

#include "engine/asset/json_lines.h"

namespace engine {

namespace {

using nlohmann::json;

// Drops the folders and the last extension: "anim/walk.loop.json" gives "walk.loop".
std::string Stem(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const auto dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

// {"asset": "path"} -> a new reference of `kind`; false (with an issue) when malformed.
bool AssetField(const json& v, const std::string& at, AssetKind kind, std::vector<AssetRef>& refs, int& out,
                std::vector<ContentIssue>& issues) {
    if (!v.is_object() || !v.contains("asset") || !v["asset"].is_string() || v["asset"].get<std::string>().empty()) {
        issues.push_back({at, "expects {\"asset\": \"path\"}"});
        return false;
    }
    // Each use appends its own reference, even for a path already listed, and out is its index.
    // The asset starts null; the pointer "/asset" lets later messages name the place in the file.
    refs.push_back({v["asset"].get<std::string>(), kind, at + "/asset", nullptr});
    out = static_cast<int>(refs.size() - 1);
    return true;
}

// Typed reads of one key of a JSON object. A missing optional key is a success that leaves out
// untouched, so the caller's default stands; a value of the wrong type adds an issue and returns
// false.
struct Reader {
    std::vector<ContentIssue>& issues;

    bool Number(const json& o, const char* key, const std::string& at, float& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number()) {
            issues.push_back({at + "/" + key, std::string("\"") + key + "\" expects a number"});
            return false;
        }
        out = it->get<float>();
        return true;
    }
    bool Flag(const json& o, const char* key, const std::string& at, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) {
            issues.push_back({at + "/" + key, std::string("\"") + key + "\" expects true or false"});
            return false;
        }
        out = it->get<bool>();
        return true;
    }
    bool Text(const json& o, const char* key, const std::string& at, std::string& out, bool required) {
        auto it = o.find(key);
        if (it == o.end()) {
            // A missing key is reported at the object itself, since there is no value to point at;
            // a wrong value is reported at the key.
            if (required) issues.push_back({at, std::string("\"") + key + "\" is missing"});
            return !required;
        }
        // An empty text is refused only where the key is required; optional texts may be empty,
        // and callers treat that as not given.
        if (!it->is_string() || (required && it->get<std::string>().empty())) {
            issues.push_back({at + "/" + key, std::string("\"") + key + "\" expects a text"});
            return false;
        }
        out = it->get<std::string>();
        return true;
    }
};

// The name and value tables run in parallel and are searched with fixed counts (4 types, 6 modes)
// in Read. A new entry has to go into both tables at the same position, and the count has to grow
// with it.
const char* const kTypes[] = {"Float", "Int", "Bool", "Trigger"};
const AnimatorParameterType kTypeValues[] = {AnimatorParameterType::Float, AnimatorParameterType::Int,
                                             AnimatorParameterType::Bool, AnimatorParameterType::Trigger};
const char* const kModes[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
const AnimatorConditionMode kModeValues[] = {AnimatorConditionMode::If,      AnimatorConditionMode::IfNot,
                                             AnimatorConditionMode::Greater, AnimatorConditionMode::Less,
                                             AnimatorConditionMode::Equals,  AnimatorConditionMode::NotEqual};

// If and IfNot test true/false values, Greater and Less test numbers. Equals and NotEqual fall to
// the default and take only Int, so a Float can't be compared for equality.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (mode) {
        case AnimatorConditionMode::If:
        case AnimatorConditionMode::IfNot:
            return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less:
            return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        default: return type == AnimatorParameterType::Int;
    }
}

}  // namespace

int AnimatorStringToHash(std::string_view text) {
    // FNV-1a: stable across runs and platforms, so scripts may keep hashes.
    std::uint32_t h = 2166136261u;
    // The byte is taken as unsigned, so characters above 127 hash alike whether the platform's
    // char is signed or not. The multiplication wraps modulo 2^32, as the algorithm needs.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    // Hashes with the top bit set come out as negative ints, so a negative value is an ordinary
    // hash and can't serve as "none".
    return static_cast<int>(h);
}

// Accepts "Walk" as well as "Base Layer.Walk" and returns the first match in file order, or -1.
int AnimatorLayerData::FindState(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n || states[i].fullPath == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// A clip set directly on the state wins over its reference. The result is null when the state has
// no clip, when the asset isn't there yet, or when it is of another kind, so callers must check
// it.
std::shared_ptr<AnimationData> AnimatorController::ClipOf(const AnimatorStateData& state) const {
    if (state.clip) return state.clip;
    if (state.clipRef < 0 || static_cast<std::size_t>(state.clipRef) >= refs_.size()) return nullptr;
    return std::dynamic_pointer_cast<AnimationData>(refs_[static_cast<std::size_t>(state.clipRef)].asset);
}

// Prefers the name the clip carries and falls back to the file name of its reference, which works
// even before the asset is loaded. Empty when the state has neither.
std::string AnimatorController::ClipName(const AnimatorStateData& state) const {
    auto clip = ClipOf(state);
    if (clip && !clip->Name().empty()) return clip->Name();
    if (state.clipRef >= 0 && static_cast<std::size_t>(state.clipRef) < refs_.size())
        return Stem(refs_[static_cast<std::size_t>(state.clipRef)].path);
    return {};
}

// Fills in every reference to the path and returns how many there were: two states using the same
// path count as 2, and 0 means that the controller doesn't use it. Clips set directly on states
// are left alone.
int AnimatorController::SetClip(std::string_view path, const std::shared_ptr<AnimationData>& clip) {
    int n = 0;
    for (AssetRef& r : refs_)
        if (r.path == path) r.asset = clip, ++n;
    return n;
}

// Returns null on any issue. Malformed parts are reported and skipped so that the rest is still
// checked; a skipped part can cause follow-on issues, for example a condition naming a parameter
// that was dropped.
std::shared_ptr<AnimatorController> AnimatorController::Read(std::string_view text, std::vector<ContentIssue>& issues) {
    json j;
    if (!ParseContentJson(text, j, issues)) return nullptr;
    if (!j.is_object()) {
        issues.push_back({"", "a controller is {\"parameters\": [...], \"layers\": [...]}"});
        return nullptr;
    }
    // The caller's list may already hold issues, so success is judged by growth from here and not
    // by the list being empty.
    const std::size_t before = issues.size();
    Reader r{issues};
    auto c = std::make_shared<AnimatorController>();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "parameters" && it.key() != "layers")
            issues.push_back({"/" + JsonPointerToken(it.key()), "unknown key \"" + it.key() + "\""});

    // Parameters must be complete before the layers are read: states and conditions store their
    // indices, and those indices are positions in parameters_.
    if (auto ps = j.find("parameters"); ps != j.end()) {
        if (!ps->is_array()) issues.push_back({"/parameters", "\"parameters\" expects an array"});
        for (std::size_t i = 0; ps->is_array() && i < ps->size(); ++i) {
            const json& p = (*ps)[i];
            const std::string at = "/parameters/" + std::to_string(i);
            AnimatorParameter param;
            std::string type;
            if (!p.is_object() || !r.Text(p, "name", at, param.name, true) || !r.Text(p, "type", at, type, true)) {
                if (!p.is_object()) issues.push_back({at, "a parameter is {\"name\": ..., \"type\": \"Trigger\"}"});
                continue;
            }
            bool known = false;
            for (std::size_t t = 0; t < 4; ++t)
                if (type == kTypes[t]) param.type = kTypeValues[t], known = true;
            if (!known) {
                issues.push_back({at + "/type", "a parameter type is Trigger, Bool, Int or Float"});
                continue;
            }
            if (c->FindParameter(param.name) >= 0) {
                issues.push_back({at + "/name", "the parameter \"" + param.name + "\" is given twice"});
                continue;
            }
            // Bool and Trigger take true or false. Int takes only JSON integers, so 3.0 is refused
            // there, while Float takes both 3 and 3.0.
            if (auto d = p.find("default"); d != p.end()) {
                const bool fits = param.type == AnimatorParameterType::Float ? d->is_number()
                                  : param.type == AnimatorParameterType::Int ? d->is_number_integer()
                                                                             : d->is_boolean();
                if (!fits) {
                    issues.push_back({at + "/default", "the default does not fit the parameter's type"});
                    continue;
                }
                if (param.type == AnimatorParameterType::Float) param.defaultFloat = d->get<float>();
                else if (param.type == AnimatorParameterType::Int) param.defaultInt = d->get<int>();
                else param.defaultBool = d->get<bool>();
            }
            c->parameters_.push_back(std::move(param));
        }
    }

    // Without layers there is nothing more to check, so this returns at once instead of skipping
    // on.
    auto ls = j.find("layers");
    if (ls == j.end() || !ls->is_array() || ls->empty()) {
        issues.push_back({"/layers", "a controller needs \"layers\": [{\"name\": ..., \"states\": [...]}]"});
        return nullptr;
    }
    for (std::size_t li = 0; li < ls->size(); ++li) {
        const json& l = (*ls)[li];
        const std::string lat = "/layers/" + std::to_string(li);
        AnimatorLayerData layer;
        if (!l.is_object()) {
            issues.push_back({lat, "a layer is {\"name\": ..., \"states\": [...]}"});
            continue;
        }
        // The default name follows the position in the file: the first is "Base Layer", the second
        // "Layer 1". It has to be settled before the states, whose full paths are built from it.
        layer.name = li == 0 ? "Base Layer" : "Layer " + std::to_string(li);
        r.Text(l, "name", lat, layer.name, false);
        auto ss = l.find("states");
        if (ss == l.end() || !ss->is_array() || ss->empty()) {
            issues.push_back({lat + "/states", "a layer needs \"states\": [{\"name\": ...}]"});
            continue;
        }
        for (std::size_t si = 0; si < ss->size(); ++si) {
            const json& s = (*ss)[si];
            const std::string sat = lat + "/states/" + std::to_string(si);
            AnimatorStateData st;
            if (!s.is_object() || !r.Text(s, "name", sat, st.name, true)) {
                if (!s.is_object()) issues.push_back({sat, "a state is {\"name\": ..., \"clip\": {\"asset\": ...}}"});
                continue;
            }
            // FindState also compares full paths, so in "Base Layer" a state named "Base
            // Layer.Walk" clashes with an earlier "Walk".
            if (layer.FindState(st.name) >= 0) {
                issues.push_back({sat + "/name", "the state \"" + st.name + "\" is given twice in the layer"});
                continue;
            }
            st.fullPath = layer.name + "." + st.name;
            r.Text(s, "tag", sat, st.tag, false);
            // Name, full path and tag are hashed once here, so lookups by hash needn't hash texts
            // again.
            st.nameHash = AnimatorStringToHash(st.name);
            st.fullPathHash = AnimatorStringToHash(st.fullPath);
            st.tagHash = AnimatorStringToHash(st.tag);
            // An explicit null counts as no clip, the same as leaving the key out.
            if (auto clip = s.find("clip"); clip != s.end() && !clip->is_null())
                AssetField(*clip, sat + "/clip", AssetKind::AnimationData, c->refs_, st.clipRef, issues);
            r.Number(s, "speed", sat, st.speed);
            bool loop = false;
            // The presence check is needed because Flag also succeeds for a missing key. st.loop
            // is set only when the file says so, which keeps "not given" apart from false.
            if (s.contains("loop") && r.Flag(s, "loop", sat, loop)) st.loop = loop;
            std::string speedParam;
            if (r.Text(s, "speedParameter", sat, speedParam, false) && !speedParam.empty()) {
                // Stored as an index, and only a Float qualifies. A bad name leaves the state in
                // the layer, so transitions to it don't raise further issues, but the new issue
                // still fails the whole read.
                st.speedParameter = c->FindParameter(speedParam);
                if (st.speedParameter < 0 ||
                    c->parameters_[static_cast<std::size_t>(st.speedParameter)].type != AnimatorParameterType::Float)
                    issues.push_back({sat + "/speedParameter", "no Float parameter is named \"" + speedParam + "\""});
            }
            if (auto bs = s.find("behaviours"); bs != s.end()) {
                if (!bs->is_array()) issues.push_back({sat + "/behaviours", "\"behaviours\" expects an array"});
                for (std::size_t bi = 0; bs->is_array() && bi < bs->size(); ++bi) {
                    const json& b = (*bs)[bi];
                    const std::string bat = sat + "/behaviours/" + std::to_string(bi);
                    StateBehaviourDescription d;
                    if (!b.is_object() || !r.Text(b, "type", bat, d.type, true)) {
                        if (!b.is_object()) issues.push_back({bat, "a behaviour is {\"type\": ..., fields...}"});
                        continue;
                    }
                    // The whole object is kept, "type" included, because the fields depend on the
                    // behaviour's type and aren't checked here. The pointer is kept so that later
                    // messages can name the place.
                    d.fields = b;
                    d.pointer = bat;
                    st.behaviours.push_back(std::move(d));
                }
            }
            for (auto k = s.begin(); k != s.end(); ++k) {
                static const char* const known[] = {"name",           "tag",       "clip", "speed", "loop",
                                                    "speedParameter", "behaviours"};
                bool ok = false;
                // Unknown keys are issues and not ignored, so a misspelt optional key such as
                // "sped" fails the read instead of quietly leaving the default.
                for (const char* n : known) ok = ok || k.key() == n;
                if (!ok) issues.push_back({sat + "/" + JsonPointerToken(k.key()), "unknown key \"" + k.key() + "\""});
            }
            layer.states.push_back(std::move(st));
        }
        // Each state that was skipped has already added an issue, so the read fails anyway; going
        // on would only add noise about missing targets.
        if (layer.states.empty()) continue;
        std::string def;
        if (r.Text(l, "defaultState", lat, def, false) && !def.empty()) {
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0) {
                issues.push_back({lat + "/defaultState", "the layer has no state \"" + def + "\""});
                // Keeps the index valid while the rest of the layer is checked; the issue just
                // added still prevents the controller from being returned.
                layer.defaultState = 0;
            }
        }
        // Reads one list of transitions, for both "transitions" and "anyState". With any set,
        // "from" is neither read nor required. It must run after all states of the layer are in,
        // since a transition may point to a state further down the file.
        auto readTransitions = [&](const char* key, bool any, std::vector<AnimatorTransition>& out) {
            auto ts = l.find(key);
            if (ts == l.end()) return;
            if (!ts->is_array()) {
                issues.push_back({lat + "/" + key, std::string("\"") + key + "\" expects an array"});
                return;
            }
            for (std::size_t ti = 0; ti < ts->size(); ++ti) {
                const json& t = (*ts)[ti];
                const std::string tat = lat + "/" + key + "/" + std::to_string(ti);
                AnimatorTransition tr;
                std::string from, to;
                if (!t.is_object()) {
                    issues.push_back({tat, "a transition is {\"from\": ..., \"to\": ..., \"conditions\": [...]}"});
                    continue;
                }
                bool ok = r.Text(t, "to", tat, to, true);
                // Each read stands to the left of "&& ok", so it runs even after an earlier one
                // failed and every wrong key is reported. Putting ok first would stop at the
                // first.
                if (!any) ok = r.Text(t, "from", tat, from, true) && ok;
                ok = r.Flag(t, "hasExitTime", tat, tr.hasExitTime) && ok;
                ok = r.Number(t, "exitTime", tat, tr.exitTime) && ok;
                ok = r.Number(t, "duration", tat, tr.duration) && ok;
                ok = r.Number(t, "offset", tat, tr.offset) && ok;
                ok = r.Flag(t, "canTransitionToSelf", tat, tr.canTransitionToSelf) && ok;
                if (!ok) continue;
                tr.to = layer.FindState(to);
                if (tr.to < 0) {
                    issues.push_back({tat + "/to", "the layer has no state \"" + to + "\""});
                    continue;
                }
                if (!any) {
                    tr.from = layer.FindState(from);
                    if (tr.from < 0) {
                        issues.push_back({tat + "/from", "the layer has no state \"" + from + "\""});
                        continue;
                    }
                }
                if (tr.duration < 0 || tr.exitTime < 0) {
                    issues.push_back({tat, "duration and exit time are >= 0"});
                    continue;
                }
                if (auto cs = t.find("conditions"); cs != t.end()) {
                    if (!cs->is_array()) {
                        issues.push_back({tat + "/conditions", "\"conditions\" expects an array"});
                        continue;
                    }
                    for (std::size_t ci = 0; ci < cs->size(); ++ci) {
                        const json& cj = (*cs)[ci];
                        const std::string cat = tat + "/conditions/" + std::to_string(ci);
                        std::string param, mode;
                        AnimatorCondition cond;
                        if (!cj.is_object() || !r.Text(cj, "parameter", cat, param, true) ||
                            !r.Text(cj, "mode", cat, mode, true) || !r.Number(cj, "threshold", cat, cond.threshold)) {
                            if (!cj.is_object())
                                issues.push_back({cat, "a condition is {\"parameter\": ..., \"mode\": ...}"});
                            // A bad condition marks the transition as failed but the loop goes on,
                            // so the other conditions are checked too.
                            ok = false;
                            continue;
                        }
                        cond.parameter = c->FindParameter(param);
                        if (cond.parameter < 0) {
                            issues.push_back({cat + "/parameter", "no parameter is named \"" + param + "\""});
                            ok = false;
                            continue;
                        }
                        bool known = false;
                        for (std::size_t m = 0; m < 6; ++m)
                            if (mode == kModes[m]) cond.mode = kModeValues[m], known = true;
                        // The order matters: cond.mode is meaningful only when the name was known,
                        // and the parameter index was checked just above.
                        if (!known ||
                            !ModeFits(cond.mode, c->parameters_[static_cast<std::size_t>(cond.parameter)].type)) {
                            issues.push_back({cat + "/mode", "the mode \"" + mode + "\" does not fit the parameter \"" +
                                                                 param + "\""});
                            ok = false;
                            continue;
                        }
                        tr.conditions.push_back(cond);
                    }
                }
                if (!ok) continue;
                // With neither conditions nor an exit time nothing would hold the transition back,
                // so it is refused. An exit time alone is enough, as for a clip that plays out and
                // moves on.
                if (tr.conditions.empty() && !tr.hasExitTime) {
                    issues.push_back({tat, "a transition needs conditions or an exit time"});
                    continue;
                }
                out.push_back(std::move(tr));
            }
        };
        readTransitions("transitions", false, layer.transitions);
        readTransitions("anyState", true, layer.anyState);
        // Gives each state the indices of its own transitions, in file order. If transitions 0 and
        // 2 start at "Idle" and 1 at "Walk", Idle gets {0, 2} and Walk gets {1}. The indices point
        // into layer.transitions, so that list must not be reordered or have entries removed
        // afterwards. Any-state transitions belong to no state and aren't listed.
        for (std::size_t ti = 0; ti < layer.transitions.size(); ++ti)
            layer.states[static_cast<std::size_t>(layer.transitions[ti].from)].transitions.push_back(
                static_cast<int>(ti));
        c->layers_.push_back(std::move(layer));
    }
    // One new issue anywhere, even just an unknown key, discards everything read.
    if (issues.size() != before || c->layers_.empty()) {
        if (issues.size() == before) issues.push_back({"/layers", "the controller has no usable layer"});
        return nullptr;
    }
    return c;
}

// Works like the controller's Read: issues are gathered and any new one gives null. The controller
// is optional here, and Controller() returns null when none was given.
std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::Read(std::string_view text,
                                                                             std::vector<ContentIssue>& issues) {
    json j;
    if (!ParseContentJson(text, j, issues)) return nullptr;
    const std::size_t before = issues.size();
    if (!j.is_object()) {
        issues.push_back({"", "an override set is {\"controller\": {\"asset\": ...}, \"overrides\": [...]}"});
        return nullptr;
    }
    auto o = std::make_shared<AnimatorOverrideController>();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "controller" && it.key() != "overrides")
            issues.push_back({"/" + JsonPointerToken(it.key()), "unknown key \"" + it.key() + "\""});
    if (auto c = j.find("controller"); c != j.end() && !c->is_null())
        AssetField(*c, "/controller", AssetKind::AnimatorController, o->refs_, o->controllerRef_, issues);
    if (auto ov = j.find("overrides"); ov != j.end()) {
        if (!ov->is_array()) issues.push_back({"/overrides", "\"overrides\" expects an array"});
        for (std::size_t i = 0; ov->is_array() && i < ov->size(); ++i) {
            const json& e = (*ov)[i];
            const std::string at = "/overrides/" + std::to_string(i);
            Entry entry;
            // find is called only on an object; the test below checks is_object first, so orig
            // isn't looked at for anything else.
            auto orig = e.is_object() ? e.find("original") : e.end();
            if (!e.is_object() || orig == e.end() || !orig->is_string() || orig->get<std::string>().empty() ||
                !e.contains("clip")) {
                issues.push_back({at, "an override is {\"original\": \"clip name\", \"clip\": {\"asset\": ...}}"});
                continue;
            }
            entry.original = orig->get<std::string>();
            // A null clip is allowed and keeps the entry without a reference, so Get finds no clip
            // in it.
            if (!e["clip"].is_null() &&
                !AssetField(e["clip"], at + "/clip", AssetKind::AnimationData, o->refs_, entry.ref, issues))
                continue;
            o->entries_.push_back(std::move(entry));
        }
    }
    if (issues.size() != before) return nullptr;
    return o;
}

std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::Over(
    std::shared_ptr<AnimatorController> controller) {
    auto o = std::make_shared<AnimatorOverrideController>();
    o->controller_ = std::move(controller);
    return o;
}

// Makes a flat copy: each entry takes the clip that Get finds now, with -1 for the reference
// because the indices belong to the other set's refs_. Later changes to that set, or assets filled
// in there later, don't reach the copy.
std::shared_ptr<AnimatorOverrideController> AnimatorOverrideController::Over(const AnimatorOverrideController& set) {
    auto o = Over(set.Controller());
    for (const Entry& e : set.entries_) o->entries_.push_back({e.original, -1, set.Get(e.original)});
    return o;
}

// A controller given directly wins over the one referenced in the file. For a reference the result
// stays null until the asset is there and is a controller.
std::shared_ptr<AnimatorController> AnimatorOverrideController::Controller() const {
    if (controller_) return controller_;
    if (controllerRef_ < 0) return nullptr;
    return std::dynamic_pointer_cast<AnimatorController>(refs_[static_cast<std::size_t>(controllerRef_)].asset);
}

// A clip given directly wins over the entry's reference. An entry with neither doesn't end the
// search, so a later entry of the same name can still answer. Null covers both "no such override"
// and "clip not there".
std::shared_ptr<AnimationData> AnimatorOverrideController::Get(std::string_view original) const {
    for (const Entry& e : entries_) {
        if (e.original != original) continue;
        if (e.clip) return e.clip;
        if (e.ref >= 0) return std::dynamic_pointer_cast<AnimationData>(refs_[static_cast<std::size_t>(e.ref)].asset);
    }
    return nullptr;
}

void AnimatorOverrideController::Set(std::string original, std::shared_ptr<AnimationData> clip) {
    // Counts each call, even one that sets the same clip again, so whoever remembers the number
    // can tell that the set was touched.
    ++version_;
    for (Entry& e : entries_) {
        if (e.original != original) continue;
        e.clip = std::move(clip);
        // Drops the file's reference; otherwise setting a null clip would let Get fall back to the
        // old asset.
        e.ref = -1;
        return;
    }
    entries_.push_back({std::move(original), -1, std::move(clip)});
}

}  // namespace engine
