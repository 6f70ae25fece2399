/*
 * Reads, writes and queries the JSON list of asset bundles, their dependencies and the scene
 * files. Read turns text into a manifest and collects the problems it meets; the constructor then
 * derives the name list and the name-to-position map from the bundle list. Write produces the same
 * shape that Read accepts. Lookups of unknown names give empty results, not errors.
 */
#include "engine/asset/asset_bundle_manifest.h"

#include "engine/asset/json_lines.h"

#include <deque>
#include <unordered_set>

namespace engine {

AssetBundleManifest::AssetBundleManifest(std::vector<Bundle> bundles, std::vector<SceneEntry> scenes)
    : bundles_(std::move(bundles)), scenes_(std::move(scenes)) {
    Index();
}

// Rebuilds names_ and index_ from bundles_, so it must run again after a change to bundles_.
// emplace keeps the first position of a repeated name while names_ would list it twice; Read drops
// duplicates before they get here.
void AssetBundleManifest::Index() {
    names_.clear();
    index_.clear();
    for (std::size_t i = 0; i < bundles_.size(); ++i) {
        names_.push_back(bundles_[i].name);
        index_.emplace(bundles_[i].name, i);
    }
}

// Null comes back for text that is not JSON or has no "bundles" array. Smaller faults are added to
// issues and the faulty item is left out, so a caller can get a manifest together with new issues.
std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Read(std::string_view text,
                                                               std::vector<ContentIssue>& issues) {
    nlohmann::json j;
    if (!ParseContentJson(text, j, issues)) return nullptr;
    auto bundles = j.is_object() ? j.find("bundles") : j.end();
    if (bundles == j.end() || !bundles->is_array()) {
        issues.push_back({"", "a bundle manifest is {\"bundles\": [{\"name\": ..., \"dependencies\": [...]}], ...}"});
        return nullptr;
    }
    std::vector<Bundle> list;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < bundles->size(); ++i) {
        const auto& b = (*bundles)[i];
        const std::string at = "/bundles/" + std::to_string(i);
        Bundle entry;
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || b["name"].get<std::string>().empty()) {
            issues.push_back({at, "a bundle is {\"name\": \"folder.ab\", \"dependencies\": [...]}"});
            continue;
        }
        entry.name = b["name"].get<std::string>();
        // The first entry of a name wins; the dependencies of a later one are not merged into it.
        if (!seen.insert(entry.name).second) {
            issues.push_back({at + "/name", "the bundle \"" + entry.name + "\" is listed twice"});
            continue;
        }
        if (auto d = b.find("dependencies"); d != b.end()) {
            if (!d->is_array()) {
                issues.push_back({at + "/dependencies", "\"dependencies\" expects an array of bundle names"});
            } else {
                // A bad element is dropped alone: ["a.ab", 3] keeps "a.ab" and reports one issue.
                for (const auto& name : *d)
                    if (name.is_string()) entry.dependencies.push_back(name.get<std::string>());
                    else issues.push_back({at + "/dependencies", "a dependency is a bundle name"});
            }
        }
        list.push_back(std::move(entry));
    }
    std::vector<SceneEntry> scenes;
    if (auto s = j.find("scenes"); s != j.end()) {
        if (!s->is_array()) issues.push_back({"/scenes", "\"scenes\" expects an array"});
        else
            for (std::size_t i = 0; i < s->size(); ++i) {
                const auto& e = (*s)[i];
                if (e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("path") &&
                    e["path"].is_string())
                    scenes.push_back({e["name"].get<std::string>(), e["path"].get<std::string>()});
                else issues.push_back({"/scenes/" + std::to_string(i), "a scene is {\"name\": ..., \"path\": ...}"});
            }
    }
    return std::make_shared<AssetBundleManifest>(std::move(list), std::move(scenes));
}

std::string AssetBundleManifest::Write() const {
    // ordered_json keeps the keys in the order given here; plain json would sort them and put
    // "dependencies" before "name".
    nlohmann::ordered_json bundles = nlohmann::ordered_json::array();
    for (const Bundle& b : bundles_) bundles.push_back({{"name", b.name}, {"dependencies", b.dependencies}});
    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    for (const SceneEntry& s : scenes_) scenes.push_back({{"name", s.name}, {"path", s.path}});
    return nlohmann::ordered_json{{"bundles", bundles}, {"scenes", scenes}}.dump(1, '\t') + "\n";
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = index_.find(std::string(bundle));
    return it == index_.end() ? std::vector<std::string>{} : bundles_[it->second].dependencies;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    // Seeding seen with the bundle itself keeps it out of the result when a cycle leads back to
    // it. With a -> b, c and b -> d, a the queue runs a, b, c, d and out becomes b, c, d.
    std::unordered_set<std::string> seen{std::string(bundle)};
    std::deque<std::string> next{std::string(bundle)};
    while (!next.empty()) {
        const std::string current = std::move(next.front());
        next.pop_front();
        auto it = index_.find(current);
        // A dependency that the manifest does not list stays in out; there is just nothing to
        // follow from it.
        if (it == index_.end()) continue;
        for (const std::string& d : bundles_[it->second].dependencies) {
            if (!seen.insert(d).second) continue;
            out.push_back(d);
            next.push_back(d);
        }
    }
    return out;
}

std::optional<std::string> AssetBundleManifest::ScenePath(std::string_view scene) const {
    for (const SceneEntry& s : scenes_)
        if (s.name == scene) return s.path;
    return std::nullopt;
}

}  // namespace engine
