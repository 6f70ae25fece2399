#pragma once
// Further steps of `torvane-pack build`, each registering itself from its own file (as the
// sub-commands do), so that packing another kind of content never means editing the build:
//
//   static const BuildStep kScripts{"scripts", "Lua", [](BuildContext& c, std::string& error) {
//       ...scramble c.contentDir / "Lua" into c.resDir / "Lua", add the script manifest bundle...
//       return true;
//   }};
//
// A step claims one folder at the top of the content (the bundle step leaves it alone). Steps
// run in name order after the content was checked and before any bundle is written; what they
// write goes into the tree being built, and the resource list that ends the build covers it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct GeneratedBundle {
    std::string folder;                        // content path, e.g. "Lua_List"
    std::map<std::string, std::string> files;  // entry name -> bytes
    std::vector<std::string> dependencies;     // bundle names
};

struct BuildContext {
    std::filesystem::path contentDir;
    std::filesystem::path resDir;      // the Res tree being built
    std::filesystem::path builtinDir;  // the built-in resources being built (Resources/)
    std::string version;
    std::vector<GeneratedBundle> bundles;  // added to the bundles and the manifest
};

struct BuildStep {
    using Run = std::function<bool(BuildContext& context, std::string& error)>;

    BuildStep(std::string name, std::string folder, Run run);

    std::string name;
    std::string folder;  // the top content folder it packs
    Run run;

    static std::vector<const BuildStep*>& All();
};
