/*
 * Parses the JSON of an animation clip and answers lookups on the result. Read reports a malformed
 * entry with its place in the file, skips it and goes on, so a clip can come back together with
 * issues; null is returned only when the text does not parse or is not an object. Sprite keys and
 * events store indices into refs_, whose asset pointers are still null when Read returns. SpriteAt
 * and EventObject follow those indices, so they give null until the assets are filled in.
 */
#include "engine/asset/animation_data.h"

#include "engine/asset/json_lines.h"
#include "engine/asset/sprite.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

using nlohmann::json;

// A missing key counts as success and leaves out unchanged; only a value of the wrong type fails.
// Callers that need the text therefore also test it for being empty.
bool Text(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Unlike Text, this fails when the key is missing, and also on a negative time.
bool Time(const json& o, float& out) {
    auto it = o.find("time");
    if (it == o.end() || !it->is_number() || it->get<float>() < 0) return false;
    out = it->get<float>();
    return true;
}

}  // namespace

std::shared_ptr<AnimationData> AnimationData::Read(std::string_view text, std::vector<ContentIssue>& issues) {
    json j;
    if (!ParseContentJson(text, j, issues)) return nullptr;
    if (!j.is_object()) {
        issues.push_back({"", "an animation file is {\"length\": ..., \"curves\": [...], ...}"});
        return nullptr;
    }
    auto a = std::make_shared<AnimationData>();
    // Latest time seen among accepted keys and events. It starts at 0, so a length derived from it
    // is not negative.
    float last = 0;
    bool lengthGiven = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = "/" + JsonPointerToken(it.key());
        const json& v = it.value();
        // A known list key with a non-array value fails its own branch and falls through to the
        // "expects an array" message near the end.
        const bool list = v.is_array();
        if (it.key() == "length") {
            // A given 0 is accepted and kept; lengthGiven tells it apart from a length that was
            // left out.
            if (v.is_number() && v.get<float>() >= 0) a->length_ = v.get<float>(), lengthGiven = true;
            else issues.push_back({at, "\"length\" expects seconds >= 0"});
        } else if (it.key() == "frameRate") {
            if (v.is_number() && v.get<float>() > 0) a->frameRate_ = v.get<float>();
            else issues.push_back({at, "\"frameRate\" expects a positive number"});
        } else if (it.key() == "loop") {
            if (v.is_boolean()) a->loop_ = v.get<bool>();
            else issues.push_back({at, "\"loop\" expects true or false"});
        } else if (it.key() == "curves" && list) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                const json& c = v[i];
                const std::string ci = at + "/" + std::to_string(i);
                CurveBinding b;
                auto keys = c.is_object() ? c.find("keys") : c.end();
                // The path may be left out, but the property may not be missing or empty. Failing
                // here drops the whole curve, while a bad key below drops only that key.
                if (!c.is_object() || !Text(c, "path", b.path) || !Text(c, "property", b.property) ||
                    b.property.empty() || keys == c.end() || !keys->is_array()) {
                    issues.push_back(
                        {ci, "a curve is {\"path\": ..., \"property\": ..., \"keys\": [[time, value], ...]}"});
                    continue;
                }
                std::vector<Keyframe> frames;
                for (std::size_t k = 0; k < keys->size(); ++k) {
                    const json& key = (*keys)[k];
                    if (!key.is_array() || key.size() < 2 || key.size() > 4 ||
                        !std::all_of(key.begin(), key.end(), [](const json& x) { return x.is_number(); })) {
                        issues.push_back(
                            {ci + "/keys/" + std::to_string(k), "a key is [time, value] or [time, value, in, out]"});
                        continue;
                    }
                    // Left-out in and out values become 0: [0.5, 1, 2] is read as 0.5, 1, 2, 0.
                    Keyframe f{key[0].get<float>(), key[1].get<float>(), key.size() > 2 ? key[2].get<float>() : 0,
                               key.size() > 3 ? key[3].get<float>() : 0};
                    last = std::max(last, f.time);
                    frames.push_back(f);
                }
                b.curve = AnimationCurve(std::move(frames));
                // A curve whose keys were all skipped is still added, with no keys.
                a->curves_.push_back(std::move(b));
            }
        } else if (it.key() == "sprites" && list) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                const json& t = v[i];
                const std::string ti = at + "/" + std::to_string(i);
                SpriteTrack track;
                auto keys = t.is_object() ? t.find("keys") : t.end();
                if (!t.is_object() || !Text(t, "path", track.path) || keys == t.end() || !keys->is_array()) {
                    issues.push_back(
                        {ti,
                         "a sprite track is {\"path\": ..., \"keys\": [{\"time\": t, \"sprite\": {\"asset\": ...}}]}"});
                    continue;
                }
                for (std::size_t k = 0; k < keys->size(); ++k) {
                    const json& key = (*keys)[k];
                    const std::string ki = ti + "/keys/" + std::to_string(k);
                    SpriteKey sk;
                    const json* sprite = key.is_object() && key.contains("sprite") ? &key["sprite"] : nullptr;
                    if (!key.is_object() || !Time(key, sk.time) || !sprite || !sprite->is_object() ||
                        !sprite->contains("asset") || !(*sprite)["asset"].is_string()) {
                        issues.push_back({ki, "a sprite key is {\"time\": t, \"sprite\": {\"asset\": \"path\"}}"});
                        continue;
                    }
                    // Added only once the key has passed its checks, so skipped keys leave no
                    // reference behind. The new entry is the last one, which makes its index
                    // size() - 1.
                    a->refs_.push_back(
                        {(*sprite)["asset"].get<std::string>(), AssetKind::Sprite, ki + "/sprite/asset", nullptr});
                    sk.ref = static_cast<int>(a->refs_.size() - 1);
                    last = std::max(last, sk.time);
                    track.keys.push_back(sk);
                }
                // SpriteAt stops at the first later key and so needs time order. Sorting does not
                // disturb the references, as each key carries its own index. Keys with equal times
                // stay in file order, and SpriteAt shows the last of them.
                std::stable_sort(track.keys.begin(), track.keys.end(),
                                 [](const SpriteKey& x, const SpriteKey& y) { return x.time < y.time; });
                a->tracks_.push_back(std::move(track));
            }
        } else if (it.key() == "events" && list) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                const json& e = v[i];
                AnimationEventData ev;
                const std::string ei = at + "/" + std::to_string(i);
                if (!e.is_object() || !Time(e, ev.time) || !Text(e, "function", ev.function) || ev.function.empty() ||
                    !Text(e, "argument", ev.argument)) {
                    issues.push_back({ei, "an event is {\"time\": t, \"function\": \"Name\", \"argument\": \"text\"}"});
                    continue;
                }
                if (auto n = e.find("int"); n != e.end()) {
                    // Compared as 64 bits before narrowing: 3000000000 is above INT32_MAX and is
                    // reported instead of being cut down to an int. A value written as 3.0 is not
                    // an integer to the parser and is reported too.
                    if (!n->is_number_integer() || n->get<std::int64_t>() < INT32_MIN ||
                        n->get<std::int64_t>() > INT32_MAX) {
                        issues.push_back({ei + "/int", "\"int\" expects a whole number"});
                        continue;
                    }
                    ev.intArgument = n->get<int>();
                }
                if (auto n = e.find("float"); n != e.end()) {
                    if (!n->is_number()) {
                        issues.push_back({ei + "/float", "\"float\" expects a number"});
                        continue;
                    }
                    ev.floatArgument = n->get<float>();
                }
                // A null object is treated like a missing one. This check comes last, so an event
                // rejected for its numbers has added no reference.
                if (auto o = e.find("object"); o != e.end() && !o->is_null()) {
                    if (!o->is_object() || !o->contains("asset") || !(*o)["asset"].is_string() ||
                        (*o)["asset"].get<std::string>().empty()) {
                        issues.push_back({ei + "/object", "\"object\" expects {\"asset\": \"path\"} or null"});
                        continue;
                    }
                    a->refs_.push_back(
                        {(*o)["asset"].get<std::string>(), AssetKind::Any, ei + "/object/asset", nullptr});
                    ev.objectRef = static_cast<int>(a->refs_.size() - 1);
                }
                last = std::max(last, ev.time);
                a->events_.push_back(std::move(ev));
            }
            // Events at the same time keep their file order.
            std::stable_sort(a->events_.begin(), a->events_.end(),
                             [](const AnimationEventData& x, const AnimationEventData& y) { return x.time < y.time; });
        } else if (it.key() == "curves" || it.key() == "sprites" || it.key() == "events") {
            issues.push_back({at, "\"" + it.key() + "\" expects an array"});
        } else {
            issues.push_back({at, "unknown key \"" + it.key() + "\""});
        }
    }
    // Waits for the end of the loop because the parser hands out keys in sorted order, which puts
    // "sprites" after "length". With a last curve key at 1.2 and an event at 1.5 the length
    // becomes 1.5. A rejected length is replaced the same way.
    if (!lengthGiven) a->length_ = last;
    return a;
}

std::shared_ptr<Asset> AnimationData::EventObject(const AnimationEventData& event) const {
    // A negative index stands for an event without an object.
    if (event.objectRef < 0 || static_cast<std::size_t>(event.objectRef) >= refs_.size()) return nullptr;
    return refs_[static_cast<std::size_t>(event.objectRef)].asset;
}

std::shared_ptr<Sprite> AnimationData::SpriteAt(const SpriteTrack& track, float time) const {
    if (track.keys.empty()) return nullptr;
    // Before the first key its sprite is shown already. With keys at 0.2 and 0.5, time 0.1 gives
    // the first sprite, 0.4 also the first, and exactly 0.5 the second.
    const SpriteKey* shown = &track.keys.front();
    for (const SpriteKey& k : track.keys) {
        if (k.time > time) break;
        shown = &k;
    }
    // The index is into this clip's refs_, so the track must come from the same clip. The cast
    // gives null for an asset that is not loaded or is not a Sprite.
    return std::dynamic_pointer_cast<Sprite>(refs_[static_cast<std::size_t>(shown->ref)].asset);
}

}  // namespace engine
