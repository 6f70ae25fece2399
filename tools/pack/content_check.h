#pragma once
// Checks every content file as the client will read it, and finds what each bundle depends on:
// templates and scene files must read without a problem, with every component type and field
// known and every reference pointing at an object of the tree or a file of the content;
// materials, animations and sprites likewise; pictures and sounds must decode. Problems are
// reported as "Folder/file:line: what".

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content_tree.h"
#include "engine/asset/asset_bundle_manifest.h"

struct ContentPlan {
    std::map<std::string, std::set<std::string>> dependencies;  // bundle -> bundles it needs
    std::vector<engine::AssetBundleManifest::SceneEntry> scenes;
};

bool CheckContent(const ContentTree& tree, ContentPlan& plan, std::vector<std::string>& errors);
