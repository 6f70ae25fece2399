/*
 * Holds the layer names, the tags and the table of layer pairs that pass through each other, all
 * in one process-wide State. The first query goes through Current, which reads the settings
 * resource; Load puts a given text in its place, and Check parses one without keeping it. Parse
 * fills a scratch Settings that starts from the built-in values, and that is taken over only if no
 * issue was found, so a faulty text never leaves half its settings behind.
 */
#include "engine/physics2d/layers.h"

#include <array>
#include <charconv>

#include "engine/asset/json_lines.h"
#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/builtin_resources.h"

namespace engine {

namespace {

struct Settings {
    std::array<std::string, Layers::kCount> names;
    std::vector<std::string> tags;
    std::array<std::uint32_t, Layers::kCount> ignore{};  // bit b of ignore[a]: a and b pass through
};

const std::vector<std::string>& BuiltinTags() {
    static const std::vector<std::string> tags = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                                  "MainCamera", "Player",  "GameController"};
    return tags;
}

// Numbers not named here, such as 3, keep an empty name, which Find never matches.
Settings Builtin() {
    Settings s;
    s.names[0] = "Default";
    s.names[1] = "TransparentFX";
    s.names[2] = "Ignore Raycast";
    s.names[4] = "Water";
    s.names[5] = "UI";
    s.tags = BuiltinTags();
    return s;
}

bool Parse(std::string_view text, Settings& out, std::vector<ContentIssue>& issues);

struct State {
    Settings settings = Builtin();
    bool settled = false;  // loaded (from the content or by Load) or reset since
};

State& TheState() {
    static State s;
    return s;
}

// The project's settings, read from the content's built-in resource the first time anything
// asks. A broken file is logged with where and why, and the built-in layers stay: a game
// whose layers are missing still runs, with every pair colliding.
Settings& Current() {
    State& st = TheState();
    if (!st.settled) {
        // Set before reading, so a missing or broken file is tried and logged once and not at each
        // query. A query made while the issues are being logged gets the built-in settings instead
        // of starting a second load.
        st.settled = true;
        if (auto text = BuiltinResources::LoadText(Layers::kSettingsResource)) {
            std::vector<ContentIssue> issues;
            Settings s = Builtin();
            if (Parse(*text, s, issues)) {
                st.settings = std::move(s);
            } else {
                for (const ContentIssue& issue : issues)
                    Log::Error(FormatContentIssue(Layers::kSettingsResource, *text, issue) +
                               " (the built-in layers and tags are used)");
            }
        }
    }
    return st.settings;
}

const ProcessReset kLayersReset{[] { TheState() = State{}; }};

bool InRange(int layer) { return layer >= 0 && layer < Layers::kCount; }

int Find(const Settings& s, std::string_view name) {
    // Unnamed layers hold an empty string, so without this test an empty name would find the first
    // of them.
    if (name.empty()) return -1;
    for (int i = 0; i < Layers::kCount; ++i)
        if (s.names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// Writes both rows, so the table stays symmetric and a query may read either one. Ignoring 0 and 4
// sets bit 4 in ignore[0] and bit 0 in ignore[4]; with a == b both references are the same entry
// and the second write changes nothing. Both numbers must be in range, which the callers see to.
void SetIgnore(Settings& s, int a, int b, bool ignore) {
    const auto bitA = 1u << a, bitB = 1u << b;
    auto& ra = s.ignore[static_cast<std::size_t>(a)];
    auto& rb = s.ignore[static_cast<std::size_t>(b)];
    ra = ignore ? ra | bitB : ra & ~bitB;
    rb = ignore ? rb | bitA : rb & ~bitA;
}

bool Parse(std::string_view text, Settings& s, std::vector<ContentIssue>& issues) {
    nlohmann::json j;
    if (!ParseContentJson(text, j, issues)) return false;
    if (!j.is_object()) {
        issues.push_back(
            {"", "the project settings are {\"tags\": [...], \"layers\": {...}, \"ignoreCollisions\": [...]}"});
        return false;
    }
    // The caller's list may already hold issues, so success means that this call added none.
    const std::size_t before = issues.size();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string at = "/" + JsonPointerToken(it.key());
        const nlohmann::json& v = it.value();
        if (it.key() == "tags") {
            if (!v.is_array()) {
                issues.push_back({at, "\"tags\" expects an array of names"});
                continue;
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string() || v[i].get<std::string>().empty()) {
                    issues.push_back({at + "/" + std::to_string(i), "a tag is a non-empty text"});
                    continue;
                }
                const std::string tag = v[i].get<std::string>();
                bool known = false;
                // Tags from the file join the built-in ones; a repeated tag is dropped without an
                // issue.
                for (const std::string& t : s.tags) known = known || t == tag;
                if (!known) s.tags.push_back(tag);
            }
        } else if (it.key() == "layers") {
            if (!v.is_object()) {
                issues.push_back({at, "\"layers\" expects {\"number\": \"name\", ...}"});
                continue;
            }
            for (auto l = v.begin(); l != v.end(); ++l) {
                const std::string li = at + "/" + JsonPointerToken(l.key());
                int layer = -1;
                const std::string& key = l.key();
                auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
                // The whole key has to be a number: "4x" stops early and is refused, "-1" parses
                // but is out of range, and "04" is taken as 4.
                if (ec != std::errc() || end != key.data() + key.size() || !InRange(layer)) {
                    issues.push_back({li, "a layer number is 0 to 31"});
                    continue;
                }
                if (!l.value().is_string()) {
                    issues.push_back({li, "a layer name is a text"});
                    continue;
                }
                const std::string name = l.value().get<std::string>();
                // The search covers the built-in names too: "Water" for layer 8 is refused while
                // layer 4 holds it, but giving layer 4 that name again is fine.
                const int other = Find(s, name);
                if (other >= 0 && other != layer && !name.empty()) {
                    // Two layers of one name would make NameToLayer and masks ambiguous.
                    issues.push_back({li, "the layer name \"" + name + "\" is already layer " + std::to_string(other)});
                    continue;
                }
                // An empty text is accepted and takes the layer's name away.
                s.names[static_cast<std::size_t>(layer)] = name;
            }
        } else if (it.key() == "ignoreCollisions") {
            // Read after the layers, whatever the key order in the file.
        } else {
            issues.push_back({at, "unknown key \"" + it.key() + "\""});
        }
    }
    // Pairs refer to layers by name. nlohmann::json visits keys in sorted order, which puts
    // "ignoreCollisions" before "layers", so pairs read inside the loop would miss names defined
    // in the same file.
    if (auto ic = j.find("ignoreCollisions"); ic != j.end()) {
        if (!ic->is_array()) {
            issues.push_back({"/ignoreCollisions", "\"ignoreCollisions\" expects [[\"layer\", \"layer\"], ...]"});
        } else {
            for (std::size_t i = 0; i < ic->size(); ++i) {
                const nlohmann::json& pair = (*ic)[i];
                const std::string pi = "/ignoreCollisions/" + std::to_string(i);
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                    issues.push_back({pi, "a pair is [\"layer\", \"layer\"]"});
                    continue;
                }
                const int a = Find(s, pair[0].get<std::string>()), b = Find(s, pair[1].get<std::string>());
                if (a < 0 || b < 0) {
                    // When both names are unknown, the first is the one reported.
                    issues.push_back({pi, "no layer is named \"" + pair[a < 0 ? 0 : 1].get<std::string>() + "\""});
                    continue;
                }
                SetIgnore(s, a, b, true);
            }
        }
    }
    // On false, s may be partly filled, so callers must throw it away.
    return issues.size() == before;
}

}  // namespace

bool Layers::Load(std::string_view text, std::vector<ContentIssue>& issues) {
    // Starts from the built-in values and not the current ones, so a second Load replaces the
    // first instead of adding to it. On failure the current settings stay.
    Settings s = Builtin();
    if (!Parse(text, s, issues)) return false;
    State& st = TheState();
    st.settings = std::move(s);
    // Keeps Current from reading the resource over the settings just loaded.
    st.settled = true;
    return true;
}

bool Layers::Check(std::string_view text, std::vector<ContentIssue>& issues) {
    Settings s = Builtin();
    return Parse(text, s, issues);
}

// A fresh State is not settled, so the next query reads the settings resource again.
void Layers::Reset() { TheState() = State{}; }

int Layers::NameToLayer(std::string_view name) { return Find(Current(), name); }

// The reference points into the shared settings, so a later Load or Reset can change the text
// behind it. A number out of range gives an empty string.
const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    return InRange(layer) ? Current().names[static_cast<std::size_t>(layer)] : none;
}

// Unknown names add nothing. "Default" and "Water" with the built-in layers give 1 | 16 = 17. The
// bits are gathered unsigned because layer 31 lands on the sign bit, which makes the returned mask
// negative.
std::int32_t Layers::GetMask(const std::vector<std::string>& names) {
    std::uint32_t mask = 0;
    for (const std::string& n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return static_cast<std::int32_t>(mask);
}

bool Layers::IsTag(std::string_view tag) {
    for (const std::string& t : Current().tags)
        if (t == tag) return true;
    return false;
}

// This is the live list; Load and Reset replace its contents, so a caller that keeps tags across
// them needs a copy.
const std::vector<std::string>& Layers::Tags() { return Current().tags; }

bool Layers::GetIgnoreLayerCollision(int a, int b) {
    // A layer out of range is reported as not ignored; the test also keeps the shift below within
    // the width of the row.
    if (!InRange(a) || !InRange(b)) return false;
    return (Current().ignore[static_cast<std::size_t>(a)] >> b) & 1u;
}

void Layers::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!InRange(a) || !InRange(b)) return;
    // Going through Current loads the settings file first, so a later first query cannot overwrite
    // this change. It lasts until the next successful Load or a Reset.
    SetIgnore(Current(), a, b, ignore);
}

}  // namespace engine
