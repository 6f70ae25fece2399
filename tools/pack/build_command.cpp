// torvane-pack build CONTENT_DIR OUT_DIR --version V --url VERSION_RECORD_URL [--channel C]
//
// Turns a content source folder (content_tree.h) into what a client package ships:
//   OUT_DIR/Res/ab/<folder>.ab        one bundle per content folder
//   OUT_DIR/Res/ab/ab                 the manifest bundle (bundles, dependencies, scene files)
//   OUT_DIR/Res/...                   whatever the further steps write (scripts, build_step.h)
//   OUT_DIR/Res/res_list_all.txt      the resource list, written last
//   OUT_DIR/Resources/...             the built-in resources, with Config/packageConfig.json:
//                                     the content's own settings plus versionCode and channel
// The client runs on it with --packaged OUT_DIR --app-data OUT_DIR.
//
// Everything is checked before anything is written; a problem anywhere refuses the build with
// every problem listed as "file:line: what", and leaves an earlier build in OUT_DIR as it was.
// The new tree is made beside the old one and swapped in at the end.
#include "build_step.h"
#include "bundle_file.h"
#include "command.h"
#include "content_check.h"
#include "content_tree.h"
#include "res_list_writer.h"

#include "engine/asset/json_lines.h"
#include "engine/io/read_file.h"
#include "engine/physics2d/layers.h"
#include "resload/res_config.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

const char* kTool = "torvane-pack build: ";
const std::string kConfigFile = "Config/packageConfig.json";

struct BuildArgs {
    std::string contentDir;
    std::string outDir;
    ResListInfo info;
    // Separates a channel named on the command line from the default, since only the former
    // overrides the content's own setting.
    bool channelGiven = false;
};

// Works on the path text alone, so both paths must be canonical already. /a/b/c in /a/b gives "c"
// and is inside; /a/x gives "../x" and is not; equal paths give "." and count as inside.
bool Inside(const fs::path& inner, const fs::path& outer) {
    const auto rel = inner.lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Flushing brings a failed write to light here rather than in the destructor, which would hide
    // it. A folder that could not be made also shows up here, because the file then fails to open.
    if (!out.flush()) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

// An earlier build may be replaced; anything else in its place is not ours to delete.
bool Replaceable(const fs::path& dir, const fs::path& marker, std::vector<std::string>& errors) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return true;
    // The marker is a file that a build leaves in the folder: the resource list in Res, the
    // package configuration in the built-in resources.
    if (fs::is_directory(dir, ec) && fs::exists(dir / marker, ec)) return true;
    errors.push_back(dir.string() + ": exists and is not an earlier build (no " + marker.generic_string() +
                     "); move it away first");
    return false;
}

// The content's package configuration with the build's version and channel.
bool PackageConfig(const ContentTree& tree, const BuildArgs& args, std::string& out, std::vector<std::string>& errors) {
    // Starting from an empty object gives content without a configuration file one that holds just
    // the version and channel.
    nlohmann::json config = nlohmann::json::object();
    const fs::path source = tree.root / ContentTree::kBuiltinFolder / kConfigFile;
    std::error_code ec;
    if (fs::exists(source, ec)) {
        std::string text, error;
        int line = 0;
        const std::string where = ContentTree::kBuiltinFolder + "/" + kConfigFile;
        if (!engine::ReadWholeFile(source.string(), text)) {
            errors.push_back(where + ": cannot be read");
            return false;
        }
        if (!engine::ParseJsonText(text, config, error, line)) {
            errors.push_back(where + ":" + std::to_string(line) + ": not valid JSON: " + error);
            return false;
        }
        if (!config.is_object()) {
            errors.push_back(where + ":1: the package configuration is a JSON object");
            return false;
        }
    }
    config["versionCode"] = args.info.version;
    // A --channel on the command line wins, then the content's own channel, then the default. The
    // version above always replaces what the content says.
    if (args.channelGiven || !config.contains("channel")) config["channel"] = args.info.channel;
    out = config.dump(2) + "\n";
    return true;
}

// The project's layers and tags, when the content has them, as the client will read them.
void CheckProjectSettings(const ContentTree& tree, std::vector<std::string>& errors) {
    const std::string file = std::string(engine::Layers::kSettingsResource) + ".json";
    const fs::path source = tree.root / ContentTree::kBuiltinFolder / file;
    std::error_code ec;
    // The settings are optional, so a missing file is no problem.
    if (!fs::exists(source, ec)) return;
    const std::string where = ContentTree::kBuiltinFolder + "/" + file;
    std::string text;
    if (!engine::ReadWholeFile(source.string(), text)) {
        errors.push_back(where + ": cannot be read");
        return;
    }
    std::vector<engine::ContentIssue> issues;
    if (engine::Layers::Check(text, issues)) return;
    for (const engine::ContentIssue& issue : issues) errors.push_back(engine::FormatContentIssue(where, text, issue));
}

// Copies regular files only and makes folders as files need them, so empty folders do not appear
// in the copy. The skip path is relative to the source folder.
bool CopyTree(const fs::path& from, const fs::path& to, const fs::path& skip, std::string& error) {
    std::error_code ec;
    // A failed step also ends the iteration, so ec is what tells an error from a normal finish.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = it->path().lexically_relative(from);
        if (rel == skip) continue;
        fs::create_directories((to / rel).parent_path(), ec);
        if (!ec) fs::copy_file(it->path(), to / rel, fs::copy_options::overwrite_existing, ec);
        if (ec) break;
    }
    if (ec) error = from.string() + ": " + ec.message();
    return !ec;
}

// For problems found before anything is written; the result is the exit status.
int Refuse(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) std::cerr << kTool << e << "\n";
    std::cerr << kTool << "refused (" << errors.size() << (errors.size() == 1 ? " problem" : " problems")
              << "); nothing was written\n";
    return 1;
}

// For failures once staging has begun: deletes the staging folder with all it holds, then reports
// the single error.
int Fail(const fs::path& staging, const std::string& error) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    std::cerr << kTool << error << "\n";
    return 1;
}

// Problems are gathered in two rounds, first the arguments and then the content, and each round is
// reported as a whole. After that the first failure stops the build.
int RunBuild(const BuildArgs& args) {
    // Zip archives store local times: one zone for every build keeps bundles byte-identical.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone, which localtime_r need not do by itself.
    tzset();
    std::error_code ec;
    std::vector<std::string> errors;
    // Resolves links and ".." but accepts a path whose end does not exist yet, as the output
    // folder may not. The containment tests below depend on it.
    const fs::path content = fs::weakly_canonical(fs::absolute(args.contentDir), ec);
    const fs::path out = fs::weakly_canonical(fs::absolute(args.outDir), ec);
    // Returns at once, since the later checks need a real content folder.
    if (!fs::is_directory(content, ec)) return Refuse({args.contentDir + ": no such content folder"});
    if (!IsVersionText(args.info.version))
        errors.push_back("--version \"" + args.info.version + "\" is not dot-separated whole numbers, e.g. 1.0.3");
    if (args.info.url.empty()) errors.push_back("--url is empty: the client needs the version record's address");
    if (out == content || Inside(out, content))
        errors.push_back(args.outDir + ": the output cannot lie inside the content folder");
    // Such content would be moved away by the swap at the end. With output /p, content in /p/Res/x
    // is refused while /p/content is fine.
    if (Inside(content, out / "Res") || Inside(content, out / ContentTree::kBuiltinFolder))
        errors.push_back(args.contentDir + ": the content folder lies inside what the build replaces");
    // The results are ignored because the problems land in errors, so both folders get reported.
    Replaceable(out / "Res", ResConfig::RES_LIST_FILE, errors);
    Replaceable(out / ContentTree::kBuiltinFolder, kConfigFile, errors);
    if (!errors.empty()) return Refuse(errors);

    ContentTree tree;
    ContentPlan plan;
    ScanContent(content, tree, errors);
    // The plan is made only from a cleanly scanned tree. The configuration and settings are still
    // checked after a failed scan, so their problems join the same list.
    if (errors.empty()) CheckContent(tree, plan, errors);
    std::string packageConfig;
    PackageConfig(tree, args, packageConfig, errors);
    CheckProjectSettings(tree, errors);
    if (!errors.empty()) return Refuse(errors);
    std::cout << "checked " << tree.fileCount << " files in " << tree.folders.size() << " folders\n";

    // Lying inside the output folder keeps staging on the same file system, which the final
    // renames normally need. The process id keeps builds running at the same time apart.
    const fs::path staging = out / (".build-" + std::to_string(getpid()));
    fs::remove_all(staging, ec);
    BuildContext context{content, staging / "Res", staging / ContentTree::kBuiltinFolder, args.info.version, {}};
    fs::create_directories(context.resDir / "ab", ec);
    fs::create_directories(context.builtinDir, ec);
    if (ec) return Fail(staging, staging.string() + ": " + ec.message());
    std::string error;

    // Further steps (scripts) own their folders.
    bool scriptsClaimed = false;
    for (const BuildStep* step : BuildStep::All()) {
        // Remembers whether some step packs the script folder; it only decides the note after the
        // loop.
        scriptsClaimed = scriptsClaimed || step->folder == ContentTree::kScriptFolder;
        std::cout << "step " << step->name << "\n";
        if (!step->run(context, error)) return Fail(staging, "step " + step->name + ": " + error);
    }
    if (tree.hasScripts && !scriptsClaimed)
        std::cout << "note: " << ContentTree::kScriptFolder << "/ holds scripts; this packer has no script step yet, "
                  << "so they are not in the build\n";

    // Bundles: the content's folders, then what the steps generated.
    std::map<std::string, std::vector<BundleEntry>> bundles;
    // Content entries carry a source path and no bytes, generated ones the reverse. The map keeps
    // bundles sorted by name, so the manifest order does not depend on the order of the folders.
    for (const ContentFolder& f : tree.folders) {
        auto& entries = bundles[f.bundle];
        for (const ContentFile& file : f.files) entries.push_back({file.name, file.path, {}});
    }
    for (const GeneratedBundle& g : context.bundles) {
        const std::string name = BundleNameOf(g.folder);
        // Also catches two generated bundles of the same name, since the first is in the map by
        // then.
        if (bundles.count(name))
            return Fail(staging, "a step made the bundle " + name + ", which the content already has");
        auto& entries = bundles[name];
        for (const auto& [entry, bytes] : g.files) entries.push_back({entry, {}, bytes});
        // Adds the step's dependencies to the plan, from which the manifest is filled below.
        plan.dependencies[name].insert(g.dependencies.begin(), g.dependencies.end());
    }
    std::size_t done = 0;
    for (auto& [name, entries] : bundles) {
        std::cout << "[" << ++done << "/" << bundles.size() << "] " << name << " (" << entries.size()
                  << (entries.size() == 1 ? " file)\n" : " files)\n");
        // The entries are moved out here, so afterwards only the bundle names are of use.
        if (!WriteBundleFile(context.resDir / "ab" / name, std::move(entries), error)) return Fail(staging, error);
    }

    std::vector<engine::AssetBundleManifest::Bundle> listed;
    for (const auto& [name, entries] : bundles) {
        // The lookup creates an empty set for a bundle without dependencies, so it is still
        // listed.
        const auto& deps = plan.dependencies[name];
        listed.push_back({name, std::vector<std::string>(deps.begin(), deps.end())});
    }
    const engine::AssetBundleManifest manifest(std::move(listed), plan.scenes);
    // The manifest bundle is written after the list was made and does not list itself.
    if (!WriteBundleFile(context.resDir / "ab" / "ab", {{"assetbundlemanifest", {}, manifest.Write()}}, error))
        return Fail(staging, error);

    // The configuration file is left out of the copy because the next step writes the completed
    // version.
    if (tree.hasBuiltins && !CopyTree(content / ContentTree::kBuiltinFolder, context.builtinDir, kConfigFile, error))
        return Fail(staging, error);
    // Written even when the content has no built-in resources, so the next build finds its marker
    // and may replace the folder.
    if (!WriteText(context.builtinDir / kConfigFile, packageConfig, error)) return Fail(staging, error);

    // Must follow everything that writes into Res, or the list would miss those files.
    if (!WriteResList(context.resDir, args.info, error)) return Fail(staging, error);

    for (const fs::path& name : {fs::path("Res"), fs::path(ContentTree::kBuiltinFolder)}) {
        // The old folder has to make way first, because a directory cannot be renamed onto one
        // that is not empty.
        if (fs::exists(out / name, ec)) fs::rename(out / name, staging / ("old-" + name.string()), ec);
        if (!ec) fs::rename(staging / name, out / name, ec);
        if (ec) return Fail(staging, (out / name).string() + ": " + ec.message());
    }
    // Removes the replaced folders too, which were moved into staging.
    fs::remove_all(staging, ec);
    std::cout << "built " << (out / "Res").string() << ": " << bundles.size() << " bundles, version "
              << args.info.version << "\n";
    return 0;
}

const PackCommand kBuild{
    "build", "Pack a content folder into a Res tree (bundles, manifest, resource list) and the built-in resources",
    [](CommandOptions& cmd) -> std::function<int()> {
        // Shared because the parser fills these fields after this function has returned; the
        // returned function keeps them alive until the build runs.
        auto args = std::make_shared<BuildArgs>();
        cmd.Text("CONTENT_DIR", args->contentDir, "The content source folder", Need::Required);
        cmd.Text("OUT_DIR", args->outDir, "Where Res/ and Resources/ are made", Need::Required);
        cmd.Text("--version", args->info.version, "Content version, e.g. 1.0.3", Need::Required);
        cmd.Text("--url", args->info.url, "Address of the version record the client fetches", Need::Required);
        auto channelGiven = cmd.Text("--channel", args->info.channel, "Distribution channel");
        return [args, channelGiven] {
            // Asked only here, because the query has an answer only once the command line was
            // parsed.
            args->channelGiven = channelGiven();
            return RunBuild(*args);
        };
    }};

}  // namespace
